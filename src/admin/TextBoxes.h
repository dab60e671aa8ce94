#pragma once

#include <QObject>

class QPlainTextEdit;
class QWidget;

// Selects the whole text of a line or text box when it receives the focus,
// so typing replaces it.
void selectAllOnFocus(QWidget* box);

// Keeps a multi-line box at no more than maxLength characters.
void limitLength(QPlainTextEdit* box, int maxLength);
