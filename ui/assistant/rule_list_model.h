#pragma once
// The rows of the rule list: the dialog's own copies of the assistant's rules, in order,
// each shown by its display text. Checking a row turns its rule on or off.

#include <QAbstractListModel>

#include <vector>

#include "assistant/filter_rule.h"

namespace kestrel::ui {

class TRuleListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TRuleListModel(std::vector<TFilterRule> rules, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  // The display text, and for Qt::CheckStateRole whether the rule is enabled (in words
  // for Qt::AccessibleDescriptionRole).
  QVariant data(const QModelIndex& index, int role) const override;

  const std::vector<TFilterRule>& Rules() const { return rules_; }
  TFilterRule& RuleAt(int row) { return rules_.at(static_cast<size_t>(row)); }
  // Hands the rules over, leaving the list empty.
  std::vector<TFilterRule> TakeRules();

  void Append(TFilterRule rule);
  void Remove(int row);
  void Toggle(int row);
  // Exchanges the rows `row` and `row + 1`.
  void SwapWithNext(int row);
  // The row's text after its rule was edited.
  void Changed(int row);

 private:
  std::vector<TFilterRule> rules_;
};

}  // namespace kestrel::ui
