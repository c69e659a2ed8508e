/*
 * Paints a message row straight from the model's TMailHead, which HeadOf fetches through
 * kHeadRole, so the marks need no roles of their own. The base class's paint calls initStyleOption
 * by itself for the text columns; the first column calls it by hand, lets the style draw the
 * background and then lays the marks over it. The delegate keeps no state between cells.
 */
#include "ui/mailbox/mail_list_delegate.h"

#include <QApplication>
#include <QPainter>

#include "store/mail_head.h"
#include "ui/mailbox/mail_list_model.h"
#include "ui/mailbox/mailbox_pictures.h"

namespace kestrel::ui {
namespace {

// The pointer is borrowed from the model's list and holds only until that list changes, so it is
// fetched anew for each call. An index without data gives null, which the callers test.
const TMailHead* HeadOf(const QModelIndex& index) {
  return static_cast<const TMailHead*>(index.data(TMailListModel::kHeadRole).value<const void*>());
}

TPicture StatePicture(const TMailHead& head) {
  switch (head.state) {
    case sendstate::kReceived: return head.unread ? TPicture::kUnread : TPicture::kRead;
    case sendstate::kSent: return TPicture::kSent;
    case sendstate::kQueued: return TPicture::kWaitSend;
    default: return TPicture::kComposing;
  }
}

}  // namespace

void TMailListDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const TMailHead* head = HeadOf(index);
  if (!head) return;
  option->font.setItalic(head->state == sendstate::kQueued);
  option->font.setBold(head->unread == 1);
  option->textElideMode = Qt::ElideRight;
}

void TMailListDelegate::PaintMarks(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const TMailHead* head = HeadOf(index);
  if (!head) return;
  // Pictures are at most 16 pixels high and centred: in a row of 18, side is 16 and the top lies 1
  // pixel down. The slots then start at left + 1, + 13 and + 29.
  const int side = std::min(16, option.rect.height());
  const int top = option.rect.top() + (option.rect.height() - side) / 2;
  QRect slot(option.rect.left() + 1, top, side, side);
  const bool selected = option.state & QStyle::State_Selected;
  // Priority slot, state, attachment slot: each slot keeps its place when empty.
  if (head->priority == priority::kHigh || head->priority == priority::kLow) {
    MailboxPicture(head->priority == priority::kHigh ? TPicture::kHighPriority
                                                     : TPicture::kLowPriority)
        .paint(painter, slot.adjusted(4, 0, 0, 0));
  }
  slot.translate(side - 4, 0);
  MailboxPicture(StatePicture(*head)).paint(painter, slot);
  slot.translate(side, 0);
  if (head->attachments) {
    MailboxPicture(selected ? TPicture::kAttachSelect : TPicture::kAttach).paint(painter, slot);
  }
}

void TMailListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  // The selected row keeps the highlight even when the list does not have the focus.
  if (index.column() == mailcol::kAttr) {
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Drawn first, as the background and highlight would otherwise cover the marks.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    PaintMarks(painter, option, index);
  } else {
    QStyledItemDelegate::paint(painter, option, index);
  }
  // The column line, 2 pixels left of the column's edge.
  if (index.column() > 0) {
    // The view goes on using this painter for other cells, so the pen is put back.
    painter->save();
    painter->setPen(QColor(128, 128, 128));
    painter->drawLine(option.rect.left(), option.rect.top(), option.rect.left(),
                      option.rect.bottom());
    painter->restore();
  }
}

}  // namespace kestrel::ui
