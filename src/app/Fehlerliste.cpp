/*
 * Shows the current cable's faults as a panel of fixed-height columns of up to MaxZeilen rows.
 * zeigen stores the lines and language and forces anordnen; anordnen derives the column count from
 * the width, reuses or adds labels, and when the lines do not all fit puts a "+N" button in the
 * last place. resizeEvent reruns the layout on a width change, and the button opens alleZeigen, a
 * non-modal dialog with every line, held by QPointer so zeigen and leeren can close it.
 */
#include "app/Fehlerliste.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int FehlerlisteRand = 6;       // px around the list
constexpr int FehlerlisteSpaltenabstand = 24;   // px between two columns

QFont fehlerlistenSchrift() {
  // The strip's own font: the buttons and counters beside the status field.
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(13.5);
  return f;
}
}  // namespace

// Starts hidden, with the button hidden, until zeigen gets lines.
Fehlerliste::Fehlerliste(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("KabelfehlerListe"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(255, 232, 232));
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setFont(fehlerlistenSchrift());
  mehr_ = new QPushButton(this);
  mehr_->setObjectName(QStringLiteral("KabelfehlerMehr"));
  mehr_->setFont(fehlerlistenSchrift());
  mehr_->hide();
  connect(mehr_, &QPushButton::clicked, this, &Fehlerliste::alleZeigen);
  hide();
}

void Fehlerliste::zeigen(const QStringList& zeilen, int sprache) {
  zeilen_ = zeilen;
  sprache_ = sprache;
  // An open full list would still show the previous lines, so it is closed.
  if (dialog_) dialog_->close();
  if (zeilen_.isEmpty()) {
    leeren();
    return;
  }
  // Forces a full layout even when the column count is the same as before, since anordnen returns
  // early on an unchanged count.
  spalten_ = -1;
  anordnen();
  show();
}

void Fehlerliste::leeren() {
  zeilen_.clear();
  if (dialog_) dialog_->close();
  // Labels are only hidden, kept for reuse by the next layout.
  for (QLabel* l : labels_) l->hide();
  mehr_->hide();
  hide();
}

QList<QLabel*> Fehlerliste::sichtbareZeilen() const {
  QList<QLabel*> out;
  for (QLabel* l : labels_)
    if (l->isVisibleTo(const_cast<Fehlerliste*>(this)) && !l->text().isEmpty()) out << l;
  return out;
}

void Fehlerliste::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  // Only a width change matters: anordnen sets the height itself, so reacting to height would
  // relayout for nothing.
  if (e->size().width() != e->oldSize().width() && !zeilen_.isEmpty()) anordnen();
}

void Fehlerliste::anordnen() {
  const QFontMetrics fm(fehlerlistenSchrift());
  int breitest = 0;
  for (const QString& z : zeilen_) breitest = std::max(breitest, fm.horizontalAdvance(z));
  const int n = int(zeilen_.size());
  // The button takes a place of its own: as wide as its widest caption.
  const QString bisher = mehr_->text();
  mehr_->setText(sprache_ == 1 ? QStringLiteral("+%1 weitere").arg(n) : QStringLiteral("+%1 more").arg(n));
  const QSize knopf = mehr_->sizeHint();
  mehr_->setText(bisher);
  const int spaltenBreite = std::max(breitest + 8, knopf.width());
  const int zeilenHoehe = std::max(fm.height() + 4, knopf.height());
  const int rand = FehlerlisteRand + frameWidth();
  const int platz = std::max(1, width() - 2 * rand);
  // Each column but the last has a gap after it, hence the gap added to the space. Example: space
  // 1000, column 200, gap 24 gives 1024 / 224 = 4 columns, using 4*200 + 3*24 = 872.
  const int spalten =
      std::max(1, (platz + FehlerlisteSpaltenabstand) / (spaltenBreite + FehlerlisteSpaltenabstand));
  // Same column count as the last layout: labels and button are left as they are.
  if (spalten == spalten_) return;
  spalten_ = spalten;

  // As many places as three lines give; the last one opens the rest when
  // they do not all fit.
  const int plaetze = spalten * MaxZeilen;
  // Example with 4 columns: 12 places; 12 faults fit in 3 rows, 5 faults in 2 rows; 13 faults show
  // 11 lines and the button "+2" in place 11.
  const bool alle = n <= plaetze;
  const int gezeigt = alle ? n : plaetze - 1;
  const int zeilenZahl = alle ? (n + spalten - 1) / spalten : MaxZeilen;
  // One fault a line, down the columns.
  auto platzVon = [&](int i) {
    // Column-major: place 11 with 3 rows lands in column 3, row 2.
    return QRect(rand + (i / zeilenZahl) * (spaltenBreite + FehlerlisteSpaltenabstand),
                 rand + (i % zeilenZahl) * zeilenHoehe, spaltenBreite, zeilenHoehe);
  };

  // Labels are only ever added, never deleted.
  while (labels_.size() < gezeigt) {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("KabelfehlerZeile"));
    l->setFont(fehlerlistenSchrift());
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labels_ << l;
  }
  for (int i = 0; i < labels_.size(); ++i) {
    QLabel* l = labels_[i];
    if (i >= gezeigt) {
      // Cleared as well as hidden, so sichtbareZeilen skips them.
      l->clear();
      l->hide();
      continue;
    }
    l->setText(zeilen_[i]);
    l->setGeometry(platzVon(i));
    l->show();
  }
  if (alle) {
    mehr_->hide();
  } else {
    const int rest = n - gezeigt;
    mehr_->setText(sprache_ == 1 ? QStringLiteral("+%1 weitere").arg(rest) : QStringLiteral("+%1 more").arg(rest));
    const QRect r = platzVon(gezeigt);
    // The button is no wider than its place, and narrower when its caption needs less.
    mehr_->setGeometry(QRect(r.topLeft(), QSize(std::min(r.width(), mehr_->sizeHint().width()), r.height())));
    mehr_->show();
  }
  // The panel's height follows the row count, so the main window's layout gives it exactly that.
  setFixedHeight(zeilenZahl * zeilenHoehe + 2 * rand);
}

void Fehlerliste::alleZeigen() {
  const bool de = sprache_ == 1;
  // Built once as a child of the panel and reused; closing only hides it.
  if (!dialog_) {
    // Not modal: the series goes on while the list is open.
    dialog_ = new QDialog(this);
    dialog_->setObjectName(QStringLiteral("KabelfehlerDialog"));
    auto* layout = new QVBoxLayout(dialog_);
    auto* liste = new QListWidget(dialog_);
    liste->setObjectName(QStringLiteral("KabelfehlerAlle"));
    liste->setFont(fehlerlistenSchrift());
    layout->addWidget(liste);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Close, dialog_);
    connect(knoepfe, &QDialogButtonBox::rejected, dialog_, &QDialog::close);
    layout->addWidget(knoepfe);
    dialog_->resize(360, 420);
  }
  // Set on each opening, since the language may have changed since the dialog was built.
  dialog_->setWindowTitle(de ? QStringLiteral("Fehler des Kabels") : QStringLiteral("Faults of the cable"));
  auto* liste = dialog_->findChild<QListWidget*>(QStringLiteral("KabelfehlerAlle"));
  liste->clear();
  liste->addItems(zeilen_);
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
}
