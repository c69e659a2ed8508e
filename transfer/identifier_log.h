#pragma once
// The identifier file of one connection while its session runs. Each identifier is added
// once its message is filed, and the identifiers go to the file in small batches, each
// written only after `beforeWrite` has flushed the messages it names to disk, and then
// appended and flushed in one step; so a run that fails or is killed fetches at most the
// last batch again and never records a message that is not on disk.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kestrel {

class TSetupManager;

inline constexpr size_t kIdentifierBatch = 8;

class TIdentifierLog {
 public:
  TIdentifierLog(const TSetupManager& setup, std::string fileName,
                 size_t batchSize = kIdentifierBatch, std::function<void()> beforeWrite = {});

  // The identifier of a message now on disk; a full batch is appended to the file.
  void Add(std::string uidl);
  // Appends the identifiers not yet written.
  void Flush();
  // The connection's session completed: the file is replaced by `all` (deleted when it
  // is empty), which holds every identifier added here.
  void Rewrite(const std::vector<std::string>& all);

  const std::string& FileName() const { return fileName_; }
  size_t Pending() const { return pending_.size(); }

 private:
  const TSetupManager& setup_;
  std::string fileName_;
  size_t batchSize_;
  std::function<void()> beforeWrite_;
  std::vector<std::string> pending_;
};

}  // namespace kestrel
