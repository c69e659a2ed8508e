/*
 * Holds the rules as a flat list and brackets each structural change with the begin and end calls
 * of QAbstractItemModel, which keep the view's rows and selection in step.
 */
#include "ui/assistant/rule_list_model.h"

#include <utility>

#include "resources/text_ids.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {

TRuleListModel::TRuleListModel(std::vector<TFilterRule> rules, QObject* parent)
    : QAbstractListModel(parent), rules_(std::move(rules)) {}

int TRuleListModel::rowCount(const QModelIndex& parent) const {
  // A rule has no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(rules_.size());
}

QVariant TRuleListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TFilterRule& rule = rules_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return ToQt(RuleDisplayText(rule));
    case Qt::CheckStateRole: return rule.Enabled ? Qt::Checked : Qt::Unchecked;
    // The square is drawn, so a screen reader hears its state as text.
    case Qt::AccessibleDescriptionRole:
      return T(rule.Enabled ? text::kAccessibleRuleEnabled : text::kAccessibleRuleDisabled);
    default: return {};
  }
}

std::vector<TFilterRule> TRuleListModel::TakeRules() {
  beginResetModel();
  std::vector<TFilterRule> rules = std::move(rules_);
  // A moved-from vector has no guaranteed content; clear makes it surely empty before the reset
  // ends.
  rules_.clear();
  endResetModel();
  return rules;
}

void TRuleListModel::Append(TFilterRule rule) {
  const int row = rowCount();
  beginInsertRows({}, row, row);
  rules_.push_back(std::move(rule));
  endInsertRows();
}

// The row must exist: erase does not check it, unlike RuleAt, which throws.
void TRuleListModel::Remove(int row) {
  beginRemoveRows({}, row, row);
  rules_.erase(rules_.begin() + row);
  endRemoveRows();
}

void TRuleListModel::Toggle(int row) {
  TFilterRule& rule = RuleAt(row);
  rule.Enabled = !rule.Enabled;
  Changed(row);
}

void TRuleListModel::SwapWithNext(int row) {
  // An exchange of neighbours is announced as the lower row moving in front of the upper: for row
  // 2, row 3 goes before 2.
  beginMoveRows({}, row + 1, row + 1, {}, row);
  std::swap(rules_.at(static_cast<size_t>(row)), rules_.at(static_cast<size_t>(row + 1)));
  endMoveRows();
}

void TRuleListModel::Changed(int row) {
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed);
}

}  // namespace kestrel::ui
