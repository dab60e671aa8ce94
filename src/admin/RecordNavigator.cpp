/*
 * Implements the navigator as a row of tool buttons around a caption label, holding a copy of the
 * row numbers and an index into them. Every button and move function goes through moveTo, which
 * clamps the index, updates which buttons are enabled and emits moved. setKeys alone resets the
 * index without the signal.
 */
#include "admin/RecordNavigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

RecordNavigator::RecordNavigator(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto makeButton = [this, layout](const char* name, Qt::ArrowType arrow, const QString& text) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    if (arrow != Qt::NoArrow) b->setArrowType(arrow);
    b->setText(text);
    b->setToolButtonStyle(arrow != Qt::NoArrow ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    // Tab focus only, so a click on an arrow does not take the focus from the box being edited.
    b->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(b);
    return b;
  };
  first_ = makeButton("First", Qt::NoArrow, QStringLiteral("|<"));
  previous_ = makeButton("Previous", Qt::LeftArrow, QStringLiteral("<"));
  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("Caption"));
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setMinimumWidth(100);
  caption_->setFrameShape(QFrame::Panel);
  caption_->setFrameShadow(QFrame::Sunken);
  layout->addWidget(caption_, 1);
  next_ = makeButton("Next", Qt::RightArrow, QStringLiteral(">"));
  last_ = makeButton("Last", Qt::NoArrow, QStringLiteral(">|"));

  connect(first_, &QToolButton::clicked, this, &RecordNavigator::moveFirst);
  connect(previous_, &QToolButton::clicked, this, &RecordNavigator::movePrevious);
  connect(next_, &QToolButton::clicked, this, &RecordNavigator::moveNext);
  connect(last_, &QToolButton::clicked, this, &RecordNavigator::moveLast);
  updateButtons();
}

void RecordNavigator::setCaption(const QString& text) { caption_->setText(text); }

QString RecordNavigator::caption() const { return caption_->text(); }

void RecordNavigator::setKeys(std::vector<int> keys) {
  keys_ = std::move(keys);
  pos_ = 0;
  updateButtons();
}

bool RecordNavigator::moveToKey(int key) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) {
      moveTo(i);
      return true;
    }
  }
  return false;
}

void RecordNavigator::moveFirst() { moveTo(0); }

// On the first row, previous stays at 0 but still emits moved.
void RecordNavigator::movePrevious() { moveTo(pos_ > 0 ? pos_ - 1 : 0); }

// Stops at the last row; there it re-emits moved for the same row.
void RecordNavigator::moveNext() { moveTo(pos_ + 1 < keys_.size() ? pos_ + 1 : pos_); }

// On an empty list this is moveTo(0), which keeps pos_ at 0 and still emits.
void RecordNavigator::moveLast() { moveTo(keys_.empty() ? 0 : keys_.size() - 1); }

void RecordNavigator::moveTo(std::size_t pos) {
  // Clamps the index: with 5 keys, moveTo(9) stands on index 4; an empty list keeps 0, so
  // currentKey returns 0.
  pos_ = keys_.empty() ? 0 : std::min(pos, keys_.size() - 1);
  updateButtons();
  emit moved();
}

void RecordNavigator::updateButtons() {
  const bool atStart = keys_.empty() || pos_ == 0;
  // With a single key both ends hold, so all four buttons are disabled.
  const bool atEnd = keys_.empty() || pos_ + 1 >= keys_.size();
  first_->setEnabled(!atStart);
  previous_->setEnabled(!atStart);
  next_->setEnabled(!atEnd);
  last_->setEnabled(!atEnd);
}
