// The control read from a form resource: class registration, published options and events.

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "tests/control/control_support.h"
#include "vcl/form_resource.h"

namespace {

// A form whose published field and methods let the resource reader bind the child object named GL1
// and resolve the handler names given in its event lines; each handler records its event name in
// Log.
class TControlForm : public TForm {
 public:
  using TForm::TForm;
  std::string ClassName() const override { return "TControlForm"; }
  void PublishMembers(TMemberTable& Table) override {
    TForm::PublishMembers(Table);
    Table.Field("GL1", GL1);
    // These names are the ones the resource text in Read and the tests refer to: the field GL1 and
    // the five handler names.
    Table.Methods<TControlForm>(this, {{"GL1Create", &TControlForm::GL1Create},
                                       {"GL1ResizeViewport", &TControlForm::GL1ResizeViewport},
                                       {"GL1Draw", &TControlForm::GL1Draw},
                                       {"GL1Destroy", &TControlForm::GL1Destroy},
                                       {"GL1MouseDown", &TControlForm::GL1MouseDown}});
  }

  TOpenGLControl* GL1 = nullptr;
  std::vector<std::string> Log;

 private:
  void Note(TObject* Sender, const char* Event) {
    // For example, a Draw sent by GL1 logs "Draw", and one from any other sender logs "Draw from a
    // stranger", so the expected logs also check the sender.
    Log.push_back(std::string(Event) + (Sender == GL1 ? "" : " from a stranger"));
  }
  void GL1Create(TObject* Sender) { Note(Sender, "Create"); }
  void GL1ResizeViewport(TObject* Sender) { Note(Sender, "ResizeViewport"); }
  void GL1Draw(TObject* Sender) { Note(Sender, "Draw"); }
  void GL1Destroy(TObject* Sender) { Note(Sender, "Destroy"); }
  void GL1MouseDown(TObject* Sender, TMouseButton, TShiftState, int, int) {
    Note(Sender, "MouseDown");
  }
};

class ResourceTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Runs in each SetUp, before any resource is read; the registration test expects
    // TOpenGLControl to be registered by then.
    unit_TOpenGLControl_version_007::Initialization();
  }
  void TearDown() override {
    // Frees a form a test left in mForm; tests that free the form themselves reset mForm to null
    // so it is not freed twice.
    if (mForm != nullptr) mForm->Free();
    mForm = nullptr;
    ControlTest::TearDown();
  }

  // Wraps the given lines inside a 320 by 200 form and its GL1 object, so callers pass only the
  // control's property lines, each indented and ending in a newline. The form is kept in mForm for
  // TearDown.
  TControlForm& Read(const std::string& ControlLines) {
    mForm = new TControlForm(nullptr);
    ReadComponentResource(mForm,
                          "object Form1: TControlForm\n"
                          "  ClientWidth = 320\n"
                          "  ClientHeight = 200\n"
                          "  object GL1: TOpenGLControl\n" +
                              ControlLines +
                              "  end\n"
                              "end\n");
    return *mForm;
  }

  TControlForm* mForm = nullptr;
};

TEST_F(ResourceTest, ClassIsRegisteredUnderItsName) {
  EXPECT_TRUE(IsClassRegistered("TOpenGLControl"));
}

TEST_F(ResourceTest, EveryVersionIdentifierIsReadAsItsValue) {
  const char* const kNames[] = {
      "GL_VERSION_NONE", "GL_VERSION_100", "GL_VERSION_110", "GL_VERSION_120", "GL_VERSION_130",
      "GL_VERSION_140",  "GL_VERSION_150", "GL_VERSION_200", "GL_VERSION_210", "GL_VERSION_300",
      "GL_VERSION_310",  "GL_VERSION_320", "GL_VERSION_330", "GL_VERSION_400", "GL_VERSION_410",
      "GL_VERSION_420",  "GL_VERSION_430", "GL_VERSION_440"};
  // Ties the list to the version count, so the loop covers each ordinal once; the test relies on
  // the names being listed in ordinal order.
  static_assert(std::size(kNames) == kOpenGLVersionCount);
  for (std::size_t Ordinal = 0; Ordinal < kOpenGLVersionCount; ++Ordinal) {
    SCOPED_TRACE(kNames[Ordinal]);
    TControlForm& Form = Read("    OptionOpenGLVersion = " + std::string(kNames[Ordinal]) + "\n");
    ASSERT_NE(Form.GL1, nullptr);
    EXPECT_EQ(Form.GL1->OptionOpenGLVersion(), static_cast<TOpenGLVersion>(Ordinal));
    // Each pass frees its form at once, since the next Read overwrites mForm and TearDown would
    // free only the last form.
    mForm->Free();
    mForm = nullptr;
  }
}

TEST_F(ResourceTest, UnknownVersionIdentifierIsRejected) {
  EXPECT_THROW(Read("    OptionOpenGLVersion = GL_VERSION_450\n"), EFormResourceError);
}

TEST_F(ResourceTest, OptionsEventsAndInheritedPropertiesAreRead) {
  TControlForm& Form = Read(
      "    Align = alClient\n"
      "    Anchors = [akLeft, akTop, akRight]\n"
      "    OptionOpenGLVersion = GL_VERSION_300\n"
      "    OptionDoubleBufferEnabled = True\n"
      "    OptionVerticalSyncEnabled = True\n"
      "    OnCreate = GL1Create\n"
      "    OnResizeViewport = GL1ResizeViewport\n"
      "    OnDraw = GL1Draw\n"
      "    OnDestroy = GL1Destroy\n"
      "    OnMouseDown = GL1MouseDown\n");
  TOpenGLControl& GL1 = *Form.GL1;
  EXPECT_EQ(GL1.Align(), alClient);
  EXPECT_TRUE(GL1.Anchors() == (TAnchors{akLeft, akTop, akRight}));
  EXPECT_EQ(GL1.OptionOpenGLVersion(), GL_VERSION_300);
  EXPECT_TRUE(GL1.OptionDoubleBufferEnabled());
  EXPECT_TRUE(GL1.OptionVerticalSyncEnabled());
  // Checks that every event line was resolved to a handler before the steps below fire them.
  ASSERT_TRUE(GL1.OnCreate() && GL1.OnResizeViewport() && GL1.OnDraw() && GL1.OnDestroy() &&
              GL1.OnMouseDown);

  // The log is expected in the order of these steps: showing gives Create and ResizeViewport,
  // Repaint gives Draw, and the direct call and Free add MouseDown and Destroy.
  Form.Show();
  GL1.Repaint();
  GL1.OnMouseDown(&GL1, mbLeft, {}, 1, 2);
  Form.GL1->Free();
  EXPECT_EQ(Form.Log,
            (std::vector<std::string>{"Create", "ResizeViewport", "Draw", "MouseDown", "Destroy"}));
  // Align = alClient gives the control the whole 320 by 200 client area, so the one viewport set
  // has that size.
  EXPECT_EQ(Fake.CallsStartingWith("glViewport"), Calls{"glViewport(0, 0, 320, 200)"})
      << "aligned to the whole client area";
}

// Loaded runs after the properties are read, so it sees the resource's option.
TEST_F(ResourceTest, LoadedSeesTheVersionOfTheResource) {
  // With no version to load, Loaded reports it through a message box, which the fake records
  // instead of showing.
  Read("    OptionOpenGLVersion = GL_VERSION_NONE\n");
  EXPECT_EQ(Fake.messageBoxes, Calls{"No OpenGLVersion available !"});
}

}  // namespace
