#include "transfer/identifier_log.h"

#include "settings/root_files.h"

namespace kestrel {

TIdentifierLog::TIdentifierLog(const TSetupManager& setup, std::string fileName, size_t batchSize,
                               std::function<void()> beforeWrite)
    : setup_(setup),
      fileName_(std::move(fileName)),
      batchSize_(batchSize == 0 ? 1 : batchSize),
      beforeWrite_(std::move(beforeWrite)) {}

void TIdentifierLog::Add(std::string uidl) {
  if (uidl.empty()) return;
  pending_.push_back(std::move(uidl));
  if (pending_.size() >= batchSize_) Flush();
}

void TIdentifierLog::Flush() {
  if (pending_.empty()) return;
  if (beforeWrite_) beforeWrite_();
  AppendRootList(setup_, pending_, fileName_);
  pending_.clear();
}

void TIdentifierLog::Rewrite(const std::vector<std::string>& all) {
  pending_.clear();
  if (beforeWrite_) beforeWrite_();
  SaveRootList(setup_, all, fileName_);
}

}  // namespace kestrel
