/*
 * Shows an NSWindow and its views as a tree of Qt widgets. State flows from views to widgets:
 * update() compares two counts kept by NSView with those it noted last, makes a new widget tree
 * through rebuild() and build() when the structure count moved, and copies values through
 * refresh() when the change count moved. User input flows back: Qt signals call the matching view,
 * then afterUserAction() has the application update its windows. show() runs update() first
 * because the top widget is made there.
 */
#include <AppKit/NSApplication.h>
#include <AppKit/NSButton.h>
#include <AppKit/NSColor.h>
#include <AppKit/NSFont.h>
#include <AppKit/NSMatrix.h>
#include <AppKit/NSPopUpButton.h>
#include <AppKit/NSTabView.h>
#include <AppKit/NSTabViewItem.h>
#include <AppKit/NSTextField.h>
#include <AppKit/NSWindow.h>
#include <PlatformAppKit/QtWindowRenderer.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

namespace platform::appkit {

namespace {

// Views have their origin at the bottom left, widgets at the top left.
QRect widgetRect(const NSView* view) {
  // Flips y against the height of the superview: in one 100 high, a view at y 10 and 20 high gets
  // top 100 - 10 - 20 = 70. Without a superview its own height stands in. Fractions are cut off.
  const NSRect frame = view->frame();
  const NSView* super = view->superview();
  const CGFloat height = super != nullptr ? super->frame().size.height : frame.size.height;
  return QRect(int(frame.origin.x), int(height - frame.origin.y - frame.size.height),
               int(frame.size.width), int(frame.size.height));
}

QColor qtColor(const NSColor* color) {
  return QColor::fromRgbF(float(color->redComponent()), float(color->greenComponent()),
                          float(color->blueComponent()), float(color->alphaComponent()));
}

// After the user worked a control, everything on screen follows the views.
void afterUserAction() {
  if (NSApp != nullptr) NSApp->updateWindows();
}

// A close the window system asks for goes to the window as performClose,
// which hides the widget when it does close.
class CloseToPerformClose final : public QObject {
 public:
  explicit CloseToPerformClose(NSWindow* window) : window_(window) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    // Ignored and filtered out, the event cannot close the widget by itself; whether it goes is
    // left to performClose and the window.
    event->ignore();
    window_->performClose(nullptr);
    return true;
  }

 private:
  NSWindow* window_;
};

}  // namespace

QtWindowRenderer::QtWindowRenderer(NSWindow* window) : window_(window) {}

QtWindowRenderer::~QtWindowRenderer() = default;

void QtWindowRenderer::show() {
  update();
  // Frames count from the bottom left of the screen, widgets from the top left.
  const NSRect frame = window_->frame();
  // With an available area from 0 to 1000 and a frame at y 100, 200 high, the top lands at 1000 -
  // 300 = 700. Without a screen the widget stays where it is.
  if (const QScreen* screen = top_->screen()) {
    const QRect area = screen->availableGeometry();
    top_->move(area.left() + int(frame.origin.x),
               area.top() + area.height() - int(frame.origin.y + frame.size.height));
  }
  top_->show();
}

void QtWindowRenderer::hide() {
  if (top_ != nullptr) top_->hide();
}

void QtWindowRenderer::update() {
  // A nested call returns at once; otherwise it could clear widgets_ while the loop below walks
  // it.
  if (updating_) return;
  updating_ = true;
  if (top_ == nullptr || builtAt_ != NSView::structureCount()) rebuild();
  if (refreshedAt_ != NSView::changeCount()) {
    // Noted before the loop, so a change made while it runs leaves the counts unequal and the next
    // update() refreshes again.
    refreshedAt_ = NSView::changeCount();
    for (const auto& [view, widget] : widgets_) {
      if (widget != nullptr) refresh(view, widget);
    }
  }
  updating_ = false;
}

void QtWindowRenderer::rebuild() {
  // The map goes first, so no entry outlives its widget: deleting content_ deletes the widgets
  // below it and their signal connections. top_ stays, and with it the close filter.
  widgets_.clear();
  delete content_;
  if (top_ == nullptr) {
    top_ = std::make_unique<QWidget>();
    closeFilter_ = std::make_unique<CloseToPerformClose>(window_);
    top_->installEventFilter(closeFilter_.get());
  }
  top_->setWindowTitle(QString::fromStdString(window_->title()));
  const NSRect frame = window_->frame();
  top_->resize(int(frame.size.width), int(frame.size.height));
  content_ = new QWidget(top_.get());
  content_->setGeometry(0, 0, int(frame.size.width), int(frame.size.height));
  NSView* content = window_->contentView();
  if (content != nullptr) {
    for (NSView* view : content->subviews()) build(view, content_);
  }
  // Qt keeps a child hidden that is added to a parent already on screen, so after a rebuild it
  // must be shown explicitly.
  content_->show();
  builtAt_ = NSView::structureCount();
  // Differs from the count in update(), which then refreshes the new widgets; build() leaves them
  // without their current state.
  refreshedAt_ = UINT64_MAX;
}

// Makes the widget for a view and, by recursion, for its subviews, and enters each in widgets_ for
// refresh(). A view of no listed kind becomes a plain QWidget. The signal lambdas hold the view by
// bare pointer, without a reference.
QWidget* QtWindowRenderer::build(NSView* view, QWidget* parent) {
  QWidget* widget = nullptr;
  if (auto* tabs = dynamic_cast<NSTabView*>(view)) {
    auto* tabWidget = new QTabWidget(parent);
    for (NSInteger i = 0; i < tabs->numberOfTabViewItems(); ++i) {
      NSTabViewItem* item = tabs->tabViewItemAtIndex(i);
      auto* page = new QWidget;
      // The item's own view gets no widget or map entry; its subviews go straight on the page,
      // which addTab() hands to the tab widget.
      if (item->view() != nullptr) {
        for (NSView* sub : item->view()->subviews()) build(sub, page);
      }
      tabWidget->addTab(page, QString::fromStdString(item->labelText()));
    }
    QObject::connect(tabWidget, &QTabWidget::tabBarClicked, [tabs](int index) {
      tabs->selectTabViewItemAtIndex(index);
      afterUserAction();
    });
    widget = tabWidget;
  } else if (dynamic_cast<NSTextField*>(view) != nullptr) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    widget = label;
  } else if (auto* button = dynamic_cast<NSButton*>(view)) {
    QAbstractButton* qtButton = nullptr;
    if (button->buttonType() == NSButtonTypeSwitch) {
      qtButton = new QCheckBox(parent);
    } else {
      qtButton = new QPushButton(parent);
    }
    // The setChecked() in refresh() does not emit clicked, so a refresh cannot send the action
    // again.
    QObject::connect(qtButton, &QAbstractButton::clicked, [button] {
      button->performClick(nullptr);
      afterUserAction();
    });
    widget = qtButton;
  } else if (auto* popUp = dynamic_cast<NSPopUpButton*>(view)) {
    auto* combo = new QComboBox(parent);
    for (const std::string& title : popUp->itemTitles())
      combo->addItem(QString::fromStdString(title));
    // Emitted for a user's choice, not for setCurrentIndex(). The item is selected before the
    // action goes out, so the target reads the new index.
    QObject::connect(combo, &QComboBox::activated, [popUp](int index) {
      popUp->selectItemAtIndex(index);
      popUp->sendAction(popUp->action(), popUp->target());
      afterUserAction();
    });
    widget = combo;
  } else if (auto* matrix = dynamic_cast<NSMatrix*>(view)) {
    auto* box = new QWidget(parent);
    auto* group = new QButtonGroup(box);
    const QRect area = widgetRect(matrix);
    // Whole pixels per cell: 41 pixels over 2 rows give 20 each, and the last one stays empty. The
    // checks keep an empty matrix from dividing by zero.
    const int rowHeight =
        matrix->numberOfRows() > 0 ? area.height() / int(matrix->numberOfRows()) : 0;
    const int columnWidth =
        matrix->numberOfColumns() > 0 ? area.width() / int(matrix->numberOfColumns()) : 0;
    for (NSInteger row = 0; row < matrix->numberOfRows(); ++row) {
      for (NSInteger column = 0; column < matrix->numberOfColumns(); ++column) {
        auto* radio =
            new QRadioButton(QString::fromStdString(matrix->titleOfCell(row, column)), box);
        radio->setGeometry(int(column) * columnWidth, int(row) * rowHeight, columnWidth, rowHeight);
        // The id counts cells row by row: with 3 columns, row 1, column 2 is 1 * 3 + 2 = 5.
        // refresh() computes the same number to find the selected button.
        group->addButton(radio, int(row * matrix->numberOfColumns() + column));
        QObject::connect(radio, &QRadioButton::clicked, [matrix, row, column] {
          matrix->selectCellAtRow(row, column);
          matrix->sendAction(matrix->action(), matrix->target());
          afterUserAction();
        });
      }
    }
    widget = box;
  } else {
    widget = new QWidget(parent);
    for (NSView* sub : view->subviews()) build(sub, widget);
  }
  widget->setGeometry(widgetRect(view));
  widgets_[view] = widget;
  return widget;
}

// Tests the kinds in the order build() does, so each static_cast names the class of widget build()
// made. Change both together.
void QtWindowRenderer::refresh(NSView* view, QWidget* widget) {
  widget->setVisible(!view->isHidden());
  if (auto* control = dynamic_cast<NSControl*>(view)) widget->setEnabled(control->isEnabled());
  if (auto* tabs = dynamic_cast<NSTabView*>(view)) {
    auto* tabWidget = static_cast<QTabWidget*>(widget);
    tabWidget->setCurrentIndex(int(tabs->indexOfTabViewItem(tabs->selectedTabViewItem())));
    if (tabs->font() != nullptr) {
      QFont font = tabWidget->tabBar()->font();
      font.setPointSizeF(tabs->font()->pointSize());
      tabWidget->tabBar()->setFont(font);
    }
  } else if (auto* field = dynamic_cast<NSTextField*>(view)) {
    auto* label = static_cast<QLabel*>(widget);
    label->setText(QString::fromStdString(field->text()));
    if (field->textColor() != nullptr) {
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, qtColor(field->textColor()));
      label->setPalette(palette);
    }
  } else if (auto* button = dynamic_cast<NSButton*>(view)) {
    auto* qtButton = static_cast<QAbstractButton*>(widget);
    qtButton->setText(QString::fromStdString(button->title()));
    if (button->buttonType() == NSButtonTypeSwitch) {
      qtButton->setChecked(button->state() == NSControlStateValueOn);
    }
  } else if (auto* popUp = dynamic_cast<NSPopUpButton*>(view)) {
    static_cast<QComboBox*>(widget)->setCurrentIndex(int(popUp->indexOfSelectedItem()));
  } else if (auto* matrix = dynamic_cast<NSMatrix*>(view)) {
    const auto* group = widget->findChild<QButtonGroup*>();
    const NSInteger selected =
        matrix->selectedRow() < 0
            ? -1
            : matrix->selectedRow() * matrix->numberOfColumns() + matrix->selectedColumn();
    for (QAbstractButton* radio : group->buttons()) {
      radio->setChecked(group->id(radio) == selected);
    }
  }
}

}  // namespace platform::appkit
