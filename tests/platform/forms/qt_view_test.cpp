// The Qt side under the offscreen platform: windows mirror their forms, and what a user does to
// the widgets reaches the model's events.

#include <gtest/gtest.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/forms/qt_view.h"
#include "platform/win/twips.h"
#include "platform/win/window.h"
#include "tests/platform/forms/qt_view_once.h"
#include "tests/platform/forms/test_form.h"

namespace {

// A form with a native drawing surface, 640 by 480 pixels set in twips. It records the width each
// Resize reports and keeps a focus count that GotFocus raises and LostFocus lowers, so 1 means it
// holds the focus.
struct DisplayForm : forms::Form {
  DisplayForm() : Form("Main_Display") {
    SetRenderSurface(true);
    SetCaption("Marovin");
    Move(0, 0, win::PixelsToTwips(640), win::PixelsToTwips(480));
    // Showing, one resize and a minimise give three entries here, which the display test counts.
    Resize = [this] { resizes.push_back(ScaleWidth()); };
    GotFocus = [this] { ++focus; };
    LostFocus = [this] { --focus; };
  }
  std::vector<int32_t> resizes;
  int focus = 0;
};

// One DisplayForm, shared by the display tests through this slot.
forms::FormSlot<DisplayForm> MainDisplay;

class QtView : public FormsTest {
 protected:
  // The Qt application starts once for the process; every test in the suite shares it.
  static void SetUpTestSuite() { tests::StartQtViewOnce(); }
  void TearDown() override {
    // The base TearDown drops the forms first, so their windows are already queued for deferred
    // deletion when the flush below runs.
    FormsTest::TearDown();
    // The windows of the dropped forms go at Qt's next turn; without one they would pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Casts the control's widget to the expected Qt class and throws with the control's name when it
  // is missing or of another class, so a test fails with a message instead of dereferencing null.
  template <class T>
  static T& WidgetOf(forms::Control& control) {
    auto* widget = qobject_cast<T*>(forms::WidgetOf(control));
    if (!widget) throw std::runtime_error("no widget of the expected kind for " + control.Name());
    return *widget;
  }
};

}  // namespace

TEST_F(QtView, AFormIsAWindowShowingItsControlsAtTheirPlaces) {
  TestDialogForm& f = *TestDialog;
  f.Combo1.AddItem("800x600x32");
  f.Combo1.AddItem("1024x768x32");
  f.Combo1.SetListIndex(1);
  f.Label1.SetRightToLeft(true);
  f.Show();
  forms::DoEvents();

  QWidget* window = forms::WidgetOf(f);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Test Dialog");
  auto& ok = WidgetOf<QPushButton>(f.Command1);
  EXPECT_EQ(ok.text(), "OK");
  auto& name = WidgetOf<QLineEdit>(f.Names(1));
  // The expected rectangle is written in twips, the model's unit, and converted to pixels one edge
  // at a time.
  EXPECT_EQ(name.geometry(), QRect(win::TwipsToPixels(120), win::TwipsToPixels(400),
                                   win::TwipsToPixels(2000), win::TwipsToPixels(300)));
  auto& combo = WidgetOf<QComboBox>(f.Combo1);
  EXPECT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.currentText(), "1024x768x32");
  EXPECT_TRUE(combo.isEditable());
  // Turning off editing must keep the chosen item; currentText is compared before and after.
  f.Combo1.SetEditable(false);
  EXPECT_FALSE(combo.isEditable());
  EXPECT_EQ(combo.currentText(), "1024x768x32");
  EXPECT_EQ(WidgetOf<QLabel>(f.Label1).layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(WidgetOf<QLabel>(f.Label1).toolTip(), "A label");
  // A control placed in a frame gets the frame's widget as its Qt parent, not the window.
  EXPECT_EQ(forms::WidgetOf(f.OptionA)->parentWidget(), forms::WidgetOf(f.Frame1))
      << "controls of a frame sit inside it";
}

TEST_F(QtView, UserActionsOnWidgetsRaiseTheModelsEvents) {
  TestDialogForm& f = *TestDialog;
  f.Show();
  forms::DoEvents();
  // Events raised while showing the form are cleared, so the list below holds only what the
  // simulated user does.
  Seen.clear();
  QTest::mouseClick(&WidgetOf<QPushButton>(f.Command1), Qt::LeftButton);
  QTest::mouseClick(&WidgetOf<QCheckBox>(f.Check1), Qt::LeftButton);
  // keyClicks types one key at a time, so "ab" raises Text1:Change twice.
  QTest::keyClicks(&WidgetOf<QLineEdit>(f.Text1), "ab");
  // A page step adds LargeChange; the Value check further down holds only if the bar starts at
  // zero.
  WidgetOf<QScrollBar>(f.HScroll1).triggerAction(QAbstractSlider::SliderPageStepAdd);
  QTest::keyClicks(WidgetOf<QComboBox>(f.Combo1).lineEdit(), "x");
  forms::DoEvents();
  EXPECT_EQ(Seen, (std::vector<std::string>{"Command1:Click", "Check1:Click", "Text1:Change",
                                            "Text1:Change", "HScroll1:Change", "Combo1:Change"}));
  EXPECT_EQ(f.Combo1.Text(), "x");
  EXPECT_EQ(f.Check1.Value(), forms::Control::kChecked);
  EXPECT_EQ(f.Text1.Text(), "ab");
  EXPECT_EQ(f.HScroll1.Value(), f.HScroll1.LargeChange());

  // A disabled model control must disable its widget; the count staying at 6 shows the click
  // raised nothing.
  f.Command1.SetEnabled(false);
  QTest::mouseClick(&WidgetOf<QPushButton>(f.Command1), Qt::LeftButton);
  EXPECT_EQ(Seen.size(), 6u) << "a disabled button takes no click";
}

TEST_F(QtView, ChangesInCodeReachTheWidgetsAndUnloadingClosesTheWindow) {
  TestDialogForm& f = *TestDialog;
  f.Show();
  f.Command1.SetCaption("Weiter");
  f.Check1.SetValue(forms::Control::kChecked);
  // Setting OptionB to -1 selects it, and OptionA, in the same frame, must lose its check.
  f.OptionB.SetValue(-1);
  f.Text1.SetVisible(false);
  // Loads element 2 of the Names control array; it gets its own widget, which follows the
  // visibility and top set next.
  f.Names.Load(2);
  f.Names(2).SetVisible(true);
  f.Names(2).SetTop(800);
  forms::DoEvents();
  EXPECT_EQ(WidgetOf<QPushButton>(f.Command1).text(), "Weiter");
  EXPECT_TRUE(WidgetOf<QCheckBox>(f.Check1).isChecked());
  EXPECT_FALSE(WidgetOf<QAbstractButton>(f.OptionA).isChecked());
  EXPECT_FALSE(forms::WidgetOf(f.Text1)->isVisible());
  EXPECT_TRUE(WidgetOf<QLineEdit>(f.Names(2)).isVisible());
  EXPECT_EQ(forms::WidgetOf(f.Names(2))->y(), win::TwipsToPixels(800));

  // After the unload, the slot's Get and its dereference must give the same form, and that form's
  // window starts hidden.
  TestDialog.Unload();
  forms::DoEvents();
  EXPECT_EQ(forms::WidgetOf(TestDialog.Get()), forms::WidgetOf(*TestDialog));
  EXPECT_FALSE(forms::WidgetOf(*TestDialog)->isVisible()) << "a reloaded form starts hidden";
}

TEST_F(QtView, ClosingTheWindowAsksTheFormWhichMayRefuse) {
  TestDialogForm& f = *TestDialog;
  bool refuse = true;
  // refuse is captured by reference so the same handler can cancel the first close and allow the
  // second; the mode must be UserClose for a close that comes from the window.
  f.QueryUnload = [&refuse](bool& cancel, forms::UnloadMode mode) {
    EXPECT_EQ(mode, forms::UnloadMode::UserClose);
    cancel = refuse;
  };
  f.Show();
  forms::DoEvents();
  // Closing the Qt window goes through QueryUnload instead of unloading at once.
  forms::WidgetOf(f)->close();
  forms::DoEvents();
  EXPECT_TRUE(TestDialog.Loaded());
  refuse = false;
  forms::WidgetOf(f)->close();
  forms::DoEvents();
  EXPECT_FALSE(TestDialog.Loaded());
}

TEST_F(QtView, EscapeInADialogPressesItsCancelButtonWhereverTheFocusIs) {
  TestDialogForm& f = *TestDialog;
  f.Command1.SetCancel(true);
  f.Show();
  forms::DoEvents();
  // The window is activated and the focus put in the text box, so the Escape key reaches the text
  // box and not the button.
  QWidget& text = WidgetOf<QLineEdit>(f.Text1);
  text.window()->activateWindow();
  QApplication::setActiveWindow(text.window());
  text.setFocus();
  QTest::keyClick(&text, Qt::Key_Escape);
  forms::DoEvents();
  EXPECT_EQ(Seen.back(), "Command1:Click");
}

// Ctrl+C or a desktop's logout while the program waits for the user: the wait ends and the
// program's own Quit runs, from the pump.
TEST_F(QtView, ATerminationSignalWakesTheIdleLoopAndEndsItAsQuit) {
  TestDialog->Show();
  bool quit = false;
  // The callback must run from the event pump, not inside the signal handler itself; InsideHandler
  // reports which, and the test expects it to say the pump's handler is running.
  forms::EndOnTerminationSignals([&quit] {
    EXPECT_TRUE(forms::InsideHandler());
    quit = true;
  });
  // The 50 ms delay lets Run enter its idle wait before SIGTERM arrives.
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGTERM);
  });
  EXPECT_EQ(forms::Run(), 0);
  signaller.join();
  EXPECT_TRUE(quit);
  EXPECT_TRUE(forms::ProgramHasEnded());
  // Unregisters the callback and restores the default signal actions, so later tests do not end on
  // a signal.
  forms::EndOnTerminationSignals(nullptr);
  for (int signal : {SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
}

// A window that the window system destroys from outside closes its form, as its close box does;
// only an X server can destroy a window so (run with QT_QPA_PLATFORM=xcb under Xvfb).
TEST_F(QtView, AWindowDestroyedFromOutsideClosesItsForm) {
  // Only the xcb platform can destroy a window from outside; the offscreen platform skips the
  // test.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server";
  TestDialog->Show();
  forms::DoEvents();
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  // Destroys the window on the X server directly, without Qt; the flush sends the request at once.
  xcb_destroy_window(x11->connection(),
                     static_cast<xcb_window_t>(forms::WidgetOf(*TestDialog)->winId()));
  xcb_flush(x11->connection());
  // Polls for up to 100 passes of 10 ms, about a second, until the form unloads.
  for (int pass = 0; pass < 100 && TestDialog.Loaded(); ++pass) {
    forms::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(TestDialog.Loaded());
  // The unload must have gone through QueryUnload, as a click on the close box does.
  EXPECT_EQ(Seen.back(), "Form:QueryUnload");
}

TEST_F(QtView, TheMainDisplayHostsANativeSurfaceAndReportsResizeAndMinimise) {
  DisplayForm& display = *MainDisplay;
  display.Show();
  forms::DoEvents();
  QWidget* window = forms::WidgetOf(display);
  ASSERT_NE(window, nullptr);
  // hWnd is looked up in the win::Window records; the record's nativeWindow is the handle the
  // drawing device is given.
  const win::Window* record = win::WindowFromHandle(reinterpret_cast<void*>(display.hWnd()));
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record->nativeWindow, 0u);
  EXPECT_NE(record->nativeWindow, window->winId())
      << "the device draws into a child, not the whole window";
  EXPECT_EQ(window->width(), display.ScaleWidth()) << "the window's inner area is the form's";

  window->resize(800, 600);
  forms::DoEvents();
  EXPECT_EQ(display.ScaleWidth(), 800);
  EXPECT_EQ(display.ScaleHeight(), 600);
  // The record holds device pixels and the form holds logical ones: at a ratio of 2, a resize to
  // 800 by 600 gives ScaleWidth 800 but clientWidth 1600.
  const qreal ratio = window->devicePixelRatioF();
  EXPECT_EQ(record->clientWidth, std::lround(800 * ratio)) << "the handle follows the window";
  EXPECT_EQ(record->clientHeight, std::lround(600 * ratio));
  EXPECT_EQ(display.resizes.back(), 800);
  EXPECT_EQ(display.focus, 1) << "showing the window gave it the focus";
  TestDialog->Show();
  forms::DoEvents();
  EXPECT_EQ(display.focus, 0) << "another window took it";
  window->showMinimized();
  forms::DoEvents();
  EXPECT_EQ(display.GetWindowState(), forms::WindowState::Minimized);
  // Three Resize events: one from showing, one from the resize to 800, and one from minimising.
  EXPECT_EQ(display.resizes.size(), 3u) << "minimising is a resize";
  EXPECT_EQ(record->show, win::ShowState::Minimised);
}

// The main display's native window exists before it is first shown (the device is given it at
// start), when the window system's frame is not known yet. Placed by the model there and then
// resized or moved by the user, it reads back where it stands: the flight saves the place and
// puts the window there next time, so any difference moves the window by its frame, up off the
// screen, once a run. (Under a window manager this failed by the manager's frame.)
TEST_F(QtView, TheMainDisplayReadsBackThePlaceItWasGivenAndWhereTheUserMovesIt) {
  // A window manager answers in its own time.
  const auto settles = [](const std::function<bool()>& done) {
    // Runs the form's events until done holds or qWaitFor's timeout passes; it returns false on
    // timeout, so the EXPECT around it fails.
    return QTest::qWaitFor([&] {
      forms::DoEvents();
      return done();
    });
  };
  DisplayForm& display = *MainDisplay;
  // The native window exists before the first Show, so hWnd is already set.
  ASSERT_NE(display.hWnd(), 0);
  const int32_t left = win::PixelsToTwips(134);
  const int32_t top = win::PixelsToTwips(40);
  // The form is placed at 134 by 40 pixels, given in twips, before Show.
  display.Move(left, top, display.Width(), display.Height());
  display.Show();
  QWidget* window = forms::WidgetOf(display);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->resize(800, 600);
  EXPECT_TRUE(settles([&] { return display.ScaleWidth() == 800; }));
  EXPECT_EQ(display.Left(), left);
  EXPECT_EQ(display.Top(), top);
  // QWindow positions leave out the frame, so moving the inner corner by 50 and 20 pixels should
  // move Left and Top by exactly those amounts in twips.
  const QPoint inner = window->geometry().topLeft();
  window->windowHandle()->setPosition(inner + QPoint(50, 20));
  EXPECT_TRUE(settles([&] { return display.Left() != left; }));
  EXPECT_EQ(display.Left(), left + win::PixelsToTwips(50));
  EXPECT_EQ(display.Top(), top + win::PixelsToTwips(20));
  // Moving back through the model must put the inner corner where it first stood, not off by the
  // frame.
  display.Move(left, top, display.Width(), display.Height());
  EXPECT_TRUE(settles([&] { return window->geometry().topLeft() == inner; }))
      << "placed again where it first stood";
}

// The click handler calls End while Run is pumping; Run must still return 0 and unload the forms.
TEST_F(QtView, AHandlerEndsTheProgramFromInsideTheIdleLoop) {
  TestDialogForm& f = *TestDialog;
  f.Command1.Click = [] { forms::End(); };
  f.Show();
  // A zero-delay timer fires only once Run's loop is turning, so the click arrives from inside it.
  QTimer::singleShot(
      0, [&f] { QTest::mouseClick(&WidgetOf<QPushButton>(f.Command1), Qt::LeftButton); });
  EXPECT_EQ(forms::Run(), 0);
  EXPECT_TRUE(forms::ProgramHasEnded());
  EXPECT_FALSE(TestDialog.Loaded());
}

TEST_F(QtView, TheOpenFileDialogStartsInItsFolderWithItsFilters) {
  // The process id in the name keeps parallel runs from sharing the folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("forms_qt_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "theme.mp3") << "x";
  // ShowOpenFile blocks in the dialog's modal loop; this zero-delay timer runs inside that loop,
  // finds the dialog as the active modal widget, checks it and accepts it.
  QTimer::singleShot(0, [&folder] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder.string());
    // A filter's semicolon-separated patterns become one Qt name filter, with spaces between the
    // patterns.
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Music (*.mp3 *.wav)"});
    dialog->selectFile("theme.mp3");
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  forms::OpenFileRequest request;
  request.owner = &TestDialog.Get();
  request.title = "Music";
  request.filters = {{"Music", "*.mp3;*.wav"}};
  request.startFolder = folder.string();
  forms::OpenFileResult chosen = forms::ShowOpenFile(request);
  // The folder is removed before the checks, so failed expectations do not leave it behind.
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(chosen.cancelled);
  EXPECT_EQ(chosen.folder, folder.string());
  EXPECT_EQ(chosen.names, std::vector<std::string>{"theme.mp3"});
}

// A file to be written: the dialog takes a name that is not on disk yet and completes it with the
// default extension.
TEST_F(QtView, TheFileDialogNamesAFileToBeMade) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // newFile makes the dialog a save dialog, which accepts a name not yet on disk.
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->selectFile("brand new");
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  forms::OpenFileRequest request;
  request.owner = &TestDialog.Get();
  request.filters = {{"Text", "*.txt"}};
  request.startFolder = folder.string();
  request.defaultExtension = "txt";
  request.newFile = true;
  const forms::OpenFileResult chosen = forms::ShowOpenFile(request);
  EXPECT_FALSE(chosen.cancelled);
  // The name typed without an extension gets defaultExtension added.
  EXPECT_EQ(chosen.names, std::vector<std::string>{"brand new.txt"});
}

TEST_F(QtView, MessageBoxesAreQtDialogsReturningTheButtonPressed) {
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "DirectX Problem");
    // With YesNo buttons, the 1 given in the message box should make No the default button.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    box->button(QMessageBox::Yes)->click();
  });
  forms::MessageBox question{"Go on?", forms::MsgBoxButtons::YesNo, forms::MsgBoxIcon::Critical, 1,
                             "DirectX Problem"};
  EXPECT_EQ(forms::MsgBox(question), forms::MsgBoxResult::Yes);
  // The screen reports 32 bits per pixel.
  EXPECT_EQ(forms::Screen().bitsPerPixel, 32);
  EXPECT_GT(forms::ScreenWidthTwips(), 0);
}

// Without a display Qt's X11 platform would abort the process; the view says why and refuses.
[[noreturn]] void StartWithoutDisplay() {
  // Clearing both variables leaves Qt with no display and no platform override.
  unsetenv("DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  // Static, because QApplication requires argc and argv to stay valid as long as it exists.
  static int argc = 1;
  static char name[] = "forms_qt_tests";
  static char* argv[] = {name, nullptr};
  // The exit code carries StartQtView's answer, 1 for a refusal.
  std::exit(forms::StartQtView(argc, argv) ? 0 : 1);
}

TEST(QtViewStart, WithoutADisplaySaysSoAndRefuses) {
  // The threadsafe style runs the death test in a fresh run of the test binary instead of a plain
  // fork of a process that Qt threads may already share.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The message is a regular expression, so its parentheses are escaped.
  EXPECT_EXIT(StartWithoutDisplay(), testing::ExitedWithCode(1),
              "Marovin needs a graphical desktop: no X11 display \\(DISPLAY is not set\\); "
              "run it on a desktop or under xvfb-run");
}
