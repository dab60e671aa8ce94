#pragma once

#include <QWidget>
#include <vector>

class QLabel;
class QToolButton;

// Moves through the numbers of a table's rows: first, previous, next and last
// buttons with a caption between them. The owner reads the row of the
// current number itself, so it always shows what is stored now.
class RecordNavigator : public QWidget {
  Q_OBJECT
 public:
  explicit RecordNavigator(QWidget* parent = nullptr);

  void setCaption(const QString& text);
  QString caption() const;

  // Replaces the rows and stands on the first one (no signal).
  void setKeys(std::vector<int> keys);
  bool isEmpty() const { return keys_.empty(); }
  int currentKey() const { return isEmpty() ? 0 : keys_[pos_]; }
  int position() const { return static_cast<int>(pos_); }
  int count() const { return static_cast<int>(keys_.size()); }

  // Stands on the row with this number; false (and no move) when it is not there.
  bool moveToKey(int key);
  void moveFirst();
  void movePrevious();
  void moveNext();
  void moveLast();

 signals:
  // Emitted after every move made by a button or a move function.
  void moved();

 private:
  void moveTo(std::size_t pos);
  void updateButtons();

  std::vector<int> keys_;
  std::size_t pos_ = 0;
  QToolButton* first_;
  QToolButton* previous_;
  QToolButton* next_;
  QToolButton* last_;
  QLabel* caption_;
};
