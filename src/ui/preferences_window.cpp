/*
 * Builds a fixed-size dialog with a page tree on the left, a white header band, and one hidden
 * page per tree item. Each page holds rows and per-format panels, and a page or panel may scroll.
 * The constructor builds every row, fills them all from Settings, connects their reactions, then
 * hooks each rule to its source row and applies it once. Rows and panels are found through
 * rowsByName_ and panels_, which are keyed by "Group/..." names. OK stores every row, derives the
 * colour-correction flag, saves, and reports the output format index. Defaults resets Settings
 * after a question.
 */
#include "ui/preferences_window.h"

#include "settings/choices.h"
#include "settings/config_file.h"
#include "ui/desktop_defaults.h"
#include "ui/dialog_service.h"
#include "ui/gui_context.h"
#include "ui/main_window.h"
#include "ui/owned_window.h"
#include "ui/preferences_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

// A panel lies 40 below its page's top and fills the rest of the 255-high page area. Scrolled
// content is 30 narrower than the 450-wide area, and the horizontal bar is always off.
constexpr int kPanelTop = 40;
constexpr int kPanelWidth = 450;
constexpr int kPanelHeight = 215;
constexpr int kContentWidth = 420;
constexpr int kScrollStep = 10;

// Returns the scroll area and hands back, through content, the fixed-size widget that receives the
// rows. The area takes that widget as its own, and a vertical bar appears once contentHeight
// exceeds the area's height.
QWidget* makeScrollArea(QWidget* parent, const QRect& geometry, int contentHeight, QWidget** content) {
  auto* area = new QScrollArea(parent);
  area->setGeometry(geometry);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->verticalScrollBar()->setSingleStep(kScrollStep);
  *content = new QWidget;
  (*content)->setFixedSize(kContentWidth, contentHeight);
  area->setWidget(*content);
  return area;
}

}  // namespace

PreferencesWindow::PreferencesWindow(PreferencesContext context, QWidget* owner)
    : QDialog(owner), context_(std::move(context)) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(context_.gui.strings.text("Preferences", "Title"));
  setFixedSize(600, 350);
  buildWindow();
  // around holds rowsByName_ by reference, so rows resolve one another through the hash that
  // buildWindow filled.
  const RowSurroundings around{context_.gui, this, rowsByName_};
  // Every row is filled before any is connected, so signals raised while filling reach none of the
  // rows' own reactions.
  for (auto& row : rows_) fillRow(*row, around);
  for (auto& row : rows_) connectRow(*row, around);
  // Each rule follows its source's list or check box and is applied once now, so the first state
  // matches the filled values.
  for (const RuleDef& rule : preferencesRules()) {
    // The rule follows its source from now on.
    const PreferencesRow* source = row(QString::fromLatin1(rule.source));
    if (source != nullptr && source->list != nullptr)
      connect(source->list, &QComboBox::currentIndexChanged, this, [this, &rule] { applyRule(rule); });
    if (source != nullptr && source->check != nullptr)
      connect(source->check, &QCheckBox::toggled, this, [this, &rule] { applyRule(rule); });
    applyRule(rule);
  }
  // This runs after the rules' first pass, so that pass cannot leave the row shown.
  for (QWidget* widget : row(QStringLiteral("Advanced/Keep Subfolders"))->widgets()) widget->hide();

  // An out-of-range page falls back to the first. The request is reset afterwards, so the next
  // opening starts at page 0 unless the value is set again.
  int start = context_.gui.job.preferencesPage;
  if (start < 0 || start >= kPageCount) start = 0;
  // Changing the item also calls showPage through currentItemChanged; the direct call covers an
  // item that is already current, where no signal fires.
  tree_->setCurrentItem(tree_->topLevelItem(start));
  showPage(start);
  context_.gui.job.preferencesPage = 0;
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::buildWindow() {
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("pages"));
  tree_->setGeometry(10, 10, 120, 295);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  // Keep the selected page visible while another control has the focus.
  QPalette palette = tree_->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  tree_->setPalette(palette);

  // The header label sits on this band and is painted white itself.
  auto* band = new QFrame(this);
  band->setGeometry(140, 10, 450, 30);
  band->setFrameShape(QFrame::Box);
  band->setFrameShadow(QFrame::Plain);
  band->setLineWidth(1);
  band->setAutoFillBackground(true);
  QPalette white = band->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  band->setPalette(white);
  header_ = new QLabel(this);
  header_->setObjectName(QStringLiteral("header"));
  header_->setGeometry(150, 17, 330, 20);
  header_->setAutoFillBackground(true);
  header_->setPalette(white);
  QFont bold = font();
  bold.setPointSize(10);
  bold.setBold(true);
  header_->setFont(bold);

  const std::span<const PageDef> pages = preferencesPages();
  // Tree item N is page N; showPage and currentPage rely on this order.
  for (int number = 0; number < kPageCount; ++number) {
    tree_->addTopLevelItem(
        new QTreeWidgetItem({context_.gui.strings.text("Preferences", pages[number].title)}));
    buildPage(number, pages[number]);
  }
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (current != nullptr) showPage(tree_->indexOfTopLevelItem(current));
  });

  struct ButtonDef {
    const char* key;
    const char* name;
    int x;
    void (PreferencesWindow::*press)();
  };
  // Cancel has no handler of its own and rejects the dialog. OK is the default button, so Enter
  // presses it.
  const ButtonDef buttons[] = {
      {"Defaults", "defaults", 10, &PreferencesWindow::pressDefaults},
      {"OK", "ok", 420, &PreferencesWindow::pressOk},
      {"Cancel", "cancel", 510, nullptr},
  };
  for (const ButtonDef& def : buttons) {
    auto* button = new QPushButton(
        context_.gui.strings.text(QStringLiteral("Dialog"), QString::fromLatin1(def.key)), this);
    button->setObjectName(QString::fromLatin1(def.name));
    button->setGeometry(def.x, 315, 80, 25);
    if (def.press != nullptr)
      connect(button, &QPushButton::clicked, this, def.press);
    else
      connect(button, &QPushButton::clicked, this, &QDialog::reject);
    if (def.press == &PreferencesWindow::pressOk) button->setDefault(true);
  }
}

void PreferencesWindow::buildPage(int number, const PageDef& def) {
  const QString group = QString::fromLatin1(def.group);
  const QRect pageArea(140, 50, 450, 255);
  QWidget* rowsParent = nullptr;
  // A positive contentHeight makes the page scroll; otherwise the rows sit directly on a plain
  // widget.
  if (def.contentHeight > 0) {
    pages_[number] = makeScrollArea(this, pageArea, def.contentHeight, &rowsParent);
  } else {
    pages_[number] = new QWidget(this);
    pages_[number]->setGeometry(pageArea);
    rowsParent = pages_[number];
  }
  pages_[number]->setObjectName(QStringLiteral("page:") + group);
  pages_[number]->hide();
  for (int i = 0; i < static_cast<int>(def.rows.size()); ++i)
    addRow(makeRow(def.rows[i], group, QString(), i, rowsParent, context_.gui));

  // Panels are children of the page widget itself, not of its scrolled content, so they stay put
  // while the page's rows scroll.
  const QRect panelArea(0, kPanelTop, kPanelWidth, kPanelHeight);
  for (const PanelDef& panelDef : def.panels) {
    const QString id = QString::fromLatin1(panelDef.id);
    QWidget* panel = nullptr;
    QWidget* panelRows = nullptr;
    if (panelDef.contentHeight > 0) {
      panel = makeScrollArea(pages_[number], panelArea, panelDef.contentHeight, &panelRows);
    } else {
      panel = new QWidget(pages_[number]);
      panel->setGeometry(panelArea);
      panelRows = panel;
    }
    panel->setObjectName(QStringLiteral("panel:") + group + QLatin1Char('/') + id);
    panel->hide();
    // The key has the form "Group/id", the same form as a rule target and as the ShowFormatPanel
    // comparison.
    panels_.insert(group + QLatin1Char('/') + id, panel);
    for (int i = 0; i < static_cast<int>(panelDef.rows.size()); ++i)
      addRow(makeRow(panelDef.rows[i], group, id, i, panelRows, context_.gui));
  }
}

// rows_ owns each row and the hash keeps a raw pointer. Moving the unique_ptr does not move the
// row, so the pointer stays valid. A duplicate name replaces the hash entry, while both rows stay
// in rows_.
void PreferencesWindow::addRow(std::unique_ptr<PreferencesRow> row) {
  rowsByName_.insert(row->name, row.get());
  rows_.push_back(std::move(row));
}

// An unknown name yields nullptr.
PreferencesRow* PreferencesWindow::row(const QString& name) const { return rowsByName_.value(name); }

int PreferencesWindow::currentPage() const {
  return tree_->currentItem() != nullptr ? tree_->indexOfTopLevelItem(tree_->currentItem()) : -1;
}

QString PreferencesWindow::headerText() const { return header_->text(); }

QComboBox* PreferencesWindow::outputFormatList() const { return row(QStringLiteral("Output/Format"))->list; }

// An out-of-range number is ignored. Otherwise every other page is hidden and the header takes the
// tree item's text.
void PreferencesWindow::showPage(int number) {
  if (number < 0 || number >= kPageCount) return;
  for (int i = 0; i < kPageCount; ++i)
    if (i != number) pages_[i]->hide();
  pages_[number]->show();
  header_->setText(tree_->topLevelItem(number)->text(0));
}

void PreferencesWindow::applyRule(const RuleDef& rule) {
  const PreferencesRow* source = row(QString::fromLatin1(rule.source));
  if (source == nullptr) return;
  // Only the panel keyed by the source's group plus the selected format is shown. For example,
  // "Output" with "hdr" shows "Output/hdr" and hides the other "Output/" panels. An empty
  // selection matches no panel with a non-empty id.
  if (rule.effect == RuleEffect::ShowFormatPanel) {
    const QString prefix = source->group + QLatin1Char('/');
    for (auto it = panels_.cbegin(); it != panels_.cend(); ++it)
      if (it.key().startsWith(prefix)) it.value()->setVisible(it.key() == prefix + selectedFormat(*source));
    return;
  }
  // A list gives its index (-1 with no selection), and a check box gives 0 or 1.
  const int value =
      source->list != nullptr ? source->list->currentIndex() : (source->check->isChecked() ? 1 : 0);
  // values is a bit set of the source values that turn the targets on. With values 0b101, index 2
  // is on and index 1 is off. Values below 0 or from 32 up are off, which also keeps the shift
  // within 32 bits.
  const bool on = value >= 0 && value < 32 && ((rule.values >> value) & 1u) != 0;
  for (const char* target : rule.targets) {
    if (target == nullptr) continue;
    const QString name = QString::fromLatin1(target);
    // A target name can match a row, a panel, or both, and every match is affected.
    const PreferencesRow* r = row(name);
    QList<QWidget*> widgets = r != nullptr ? r->widgets() : QList<QWidget*>();
    if (QWidget* panel = panels_.value(name)) widgets.append(panel);
    for (QWidget* widget : widgets) {
      if (rule.effect == RuleEffect::Enable)
        widget->setEnabled(on);
      else
        widget->setVisible(on);
    }
  }
}

QString PreferencesWindow::selectedThemeId() const {
  return row(QStringLiteral("Interface/UI Theme"))->list->currentData().toString();
}

// The theme is checked second, so when both the size and the theme changed, the theme's value is
// stored.
void PreferencesWindow::updateChangeFlag(int shownSize, const QString& shownTheme) {
  int32_t& flag = context_.gui.job.interfaceChangeFlag;
  if (shownSize != context_.gui.settings.ui.uiSize) flag = stored(InterfaceChange::IconSize);
  if (shownTheme != context_.gui.settings.ui.uiTheme) flag = stored(InterfaceChange::Theme);
}

void PreferencesWindow::finishApplied() {
  // The callback receives the output format list's index.
  if (context_.applied) context_.applied(outputFormatList()->currentIndex());
  accept();
}

void PreferencesWindow::pressOk() {
  Settings& settings = context_.gui.settings;
  // The size list shows nothing for a size it does not offer; that size then stays.
  const int sizeIndex = row(QStringLiteral("Interface/UI Size"))->list->currentIndex();
  // The flag is computed before storeRow writes the shown size and theme into Settings, since it
  // compares the two.
  updateChangeFlag(sizeIndex >= 0 ? sizeIndex : settings.ui.uiSize, selectedThemeId());
  for (auto& row : rows_) storeRow(*row);
  Settings::Adjustment& adjustment = settings.adjustment;
  // Colour correction is on whenever any adjustment is off neutral: brightness 0, contrast 0,
  // gamma 1 and no inversion.
  adjustment.doImageColorCorrection = adjustment.imageBrightness != 0 || adjustment.imageContrast != 0 ||
                                              adjustment.imageGamma != 1.0f || adjustment.imageInvert != 0
                                          ? 1
                                          : 0;
  saveConfig(settings);
  finishApplied();
}

void PreferencesWindow::pressDefaults() {
  const StringTable& strings = context_.gui.strings;
  const QString msg = QStringLiteral("Msg");
  if (!context_.gui.dialogs.question(this, MessageIcon::Question,
                                     strings.text(msg, QStringLiteral("Reset to Defaults")),
                                     strings.text(msg, QStringLiteral("Ask reset to defaults"))))
    return;
  Settings& settings = context_.gui.settings;
  // The shown size and theme are read before applyDefaults changes Settings, so the flag compares
  // what the window showed with the defaults. Edits in the rows are not stored.
  const int sizeIndex = row(QStringLiteral("Interface/UI Size"))->list->currentIndex();
  const int shownSize = sizeIndex >= 0 ? sizeIndex : settings.ui.uiSize;
  const QString shownTheme = selectedThemeId();
  // A defaults environment supplied in the context takes the place of the current desktop's.
  applyDefaults(settings, false,
                context_.defaultsEnvironment ? context_.defaultsEnvironment() : currentDefaultsEnvironment());
  updateChangeFlag(shownSize, shownTheme);
  saveConfig(settings);
  finishApplied();
}

// With an owner, the window goes through openOwnedWindow. Without one, it is application-modal and
// deletes itself when closed. Either way the page tree starts with the focus.
PreferencesWindow* openPreferences(PreferencesContext context, QWidget* owner) {
  auto* window = new PreferencesWindow(std::move(context), owner);
  if (owner != nullptr) {
    // Like the other owned windows: the owner is disabled while it is open.
    openOwnedWindow(*window, *owner);
  } else {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->activateWindow();
  }
  window->pageTree()->setFocus();
  return window;
}

// After OK or Defaults the main window is rebuilt with the chosen format index. The empty third
// member leaves the current desktop defaults environment in use.
PreferencesWindow* openPreferences(MainWindow& window) {
  return openPreferences(
      PreferencesContext{
          window.context(), [&window](int index) { rebuildAfterPreferences(window, index); }, {}},
      &window);
}
