// Reading forms from their resource text: values, objects, fields, events, order, and faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/vcl/vcl_support.h"

namespace {

using ResourceTest = FrameworkTest;

// Resource text that uses every kind of value at least once: doubled quotes inside a string read
// as one quote, a trailing // comment after an object header, the lowest 32-bit integer, a leading
// plus sign, an empty set, dotted properties on a nested Font, and events. Probe2 has no field in
// TTestForm, and Events1 is a non-visual component.
const char* const kEveryKind = R"(object Form1: TTestForm
  Left = 12
  Top = -30
  Caption = 'It''s a ''test'' / ok'
  ClientWidth = 300
  ClientHeight = 200
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'Tahoma'
  OldCreateOrder = False
  Position = poDesktopCenter
  PixelsPerInch = 96
  OnCreate = FormCreate
  object Probe1: TProbe  // a comment
    Left = 5
    Top = 6
    Width = 70
    Height = 40
    Number = -2147483648
    Text = ''''
    Flag = True
    Flavour = flBitter
    Flavours = [flSweet, flBitter]
    Anchors = [akLeft, akRight]
    Font.Name = 'Courier'
    Tag = +7
    OnPoke = Poke
    OnMouseDown = Down
    object Inner: TProbe
      Align = alClient
      Number = 2147483647
      Flavours = []
    end
  end
  object Probe2: TProbe
    Number = 3
  end
  object Events1: TApplicationEvents
    OnIdle = Idle
  end
end
)";

TEST_F(ResourceTest, ReadsEveryKindOfValueObjectFieldAndEvent) {
  gResource = kEveryKind;
  TTestForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  // No form has been made before in this test, so the form just read becomes the application's
  // main form.
  EXPECT_EQ(Application->MainForm(), Form);

  EXPECT_EQ(Form->Name, "Form1");
  EXPECT_EQ(Form->Left(), 12);
  EXPECT_EQ(Form->Top(), -30);
  // Each doubled quote in the resource string reads back as a single quote.
  EXPECT_EQ(Form->Caption(), "It's a 'test' / ok");
  EXPECT_EQ(Form->ClientWidth(), 300);
  EXPECT_EQ(Form->ClientHeight(), 200);
  EXPECT_EQ(Form->Color, clBtnFace);
  // Font.Height reaches the property of the form's Font object through its dotted name.
  EXPECT_EQ(Form->Font.Height, -11);
  EXPECT_EQ(Form->Font.Name, "Tahoma");
  EXPECT_EQ(Form->Position, poDesktopCenter);
  EXPECT_EQ(Form->PixelsPerInch, 96);

  // Fields are assigned by object name; an object without a field is still made and owned.
  ASSERT_NE(Form->Probe1, nullptr);
  ASSERT_NE(Form->Inner, nullptr);
  ASSERT_NE(Form->Events1, nullptr);
  auto* Probe2 = dynamic_cast<TProbe*>(Form->FindComponent("Probe2"));
  ASSERT_NE(Probe2, nullptr);
  EXPECT_EQ(Probe2->Number, 3);
  // Four components: Probe1, Inner, Probe2 and Events1. Inner is nested under Probe1 in the text,
  // yet its owner is the form, as the loop below checks.
  EXPECT_EQ(Form->ComponentCount(), 4);
  for (TComponent* Component : Form->Components()) EXPECT_EQ(Component->Owner(), Form);

  TProbe* Probe = Form->Probe1;
  // Written as a subtraction because 2147483648 does not fit in an int, so -2147483648 cannot be
  // spelled as one int literal.
  EXPECT_EQ(Probe->Number, -2147483647 - 1);
  EXPECT_EQ(Probe->Text, "'");
  EXPECT_TRUE(Probe->Flag);
  EXPECT_EQ(Probe->Flavour, flBitter);
  EXPECT_EQ(Probe->Flavours, (TSet<TFlavour>{flSweet, flBitter}));
  EXPECT_EQ(Probe->Anchors(), (TAnchors{akLeft, akRight}));
  EXPECT_EQ(Probe->Font.Name, "Courier");
  // The leading plus of "+7" is accepted and has no effect on the value.
  EXPECT_EQ(Probe->Tag, 7);
  EXPECT_EQ(Probe->Left(), 5);
  EXPECT_EQ(Probe->Top(), 6);

  // Nesting makes the parent; non-visual components get none.
  EXPECT_EQ(Probe->Parent(), Form);
  // Probe2 is visual and gets the form as parent, while Events1 is non-visual and gets no parent.
  EXPECT_EQ(Form->Inner->Parent(), Probe);
  EXPECT_EQ(Probe2->Parent(), Form);
  EXPECT_EQ(Form->Inner->Number, 2147483647);
  EXPECT_TRUE(Form->Inner->Flavours.Empty());
  // alClient fills the enclosing control.
  EXPECT_EQ(Form->Inner->Width(), 70);
  EXPECT_EQ(Form->Inner->Height(), 40);

  // Events reach the form's handlers, with the sender.
  ASSERT_TRUE(Probe->OnPoke);
  Probe->OnPoke(Probe);
  EXPECT_EQ(Form->Pokes, 1);
  ASSERT_TRUE(Probe->OnMouseDown);
  // Down logs only the coordinates, so the empty shift state does not matter here.
  Probe->OnMouseDown(Probe, mbLeft, {}, 3, 4);
  EXPECT_EQ(gLog.back(), "Down 3,4");
  // Done starts true so that the Idle handler's change to false can be seen.
  bool Done = true;
  ASSERT_TRUE(Form->Events1->OnIdle);
  Form->Events1->OnIdle(Application, Done);
  EXPECT_FALSE(Done);
  // Probe2 names no OnPoke handler in the resource, so its event stays empty.
  EXPECT_FALSE(Probe2->OnPoke);
}

// Expected order: Form1 first, then Probe1, Inner and Probe2 in text order. Events1 adds no entry
// because TApplicationEvents has no logging Loaded. Each logged Number already holds its read
// value, so all properties are set before any Loaded runs. OnCreate comes last and already sees
// the Probe1 field filled.
TEST_F(ResourceTest, LoadedRunsOnEveryComponentInReadingOrderAfterAllPropertiesThenOnCreate) {
  gResource = kEveryKind;
  TTestForm* Form = nullptr;
  Application->CreateForm(Form);
  std::vector<std::string> Expected = {"Loaded Form1", "Loaded Probe1 Number=-2147483648",
                                       "Loaded Inner Number=2147483647", "Loaded Probe2 Number=3",
                                       "OnCreate Probe1=Probe1"};
  EXPECT_EQ(gLog, Expected);
  // No component may still be marked as loading once CreateForm returns.
  for (TComponent* Component : Form->Components())
    EXPECT_FALSE(Component->ComponentState().Contains(csLoading)) << Component->Name;
  // Reading makes no window: that waits for the form to be shown.
  EXPECT_FALSE(Form->HandleAllocated());
  EXPECT_TRUE(fake.windows.empty());
}

// One faulty resource: Label names the case, Text is the whole resource, Line is the line the
// error must report (0 when there is no text), and Says is text the message must contain.
struct BadResource {
  const char* Label;
  std::string Text;
  int Line;
  const char* Says;
};

// Lets googletest print a case by its label instead of the raw bytes of the struct.
void PrintTo(const BadResource& Case, std::ostream* Out) {
  *Out << Case.Label;
}

// A valid frame around the faulty line, which lands on line 3.
std::string Around(const std::string& Line) {
  return "object Form1: TTestForm\n  Caption = 'x'\n" + Line + "\nend\n";
}

class BadResourceTest : public FrameworkTest, public ::testing::WithParamInterface<BadResource> {};

TEST_P(BadResourceTest, StopsWithOneLineNamingTheFaultAndItsLine) {
  gResource = GetParam().Text;
  // The address of gLog serves only as a non-null value that CreateForm must overwrite; it is
  // never used as a form.
  TTestForm* Form = reinterpret_cast<TTestForm*>(&gLog);  // must be reset on failure
  try {
    Application->CreateForm(Form);
    // FAIL returns from the test at once, so the checks after the try block run only when an error
    // was thrown.
    FAIL() << "no error for " << GetParam().Label;
  } catch (const EFormResourceError& Error) {
    std::string Message = Error.what();
    EXPECT_EQ(Error.Line(), GetParam().Line) << Message;
    EXPECT_NE(Message.find(GetParam().Says), std::string::npos) << Message;
    if (GetParam().Line > 0) {
      EXPECT_NE(Message.find("line " + std::to_string(GetParam().Line)), std::string::npos)
          << Message;
    }
    EXPECT_EQ(Message.find('\n'), std::string::npos) << Message;
  }
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(Application->ComponentCount(), 0);  // the half-built form is gone
  // OnCreate must not have run for the form that failed.
  EXPECT_TRUE(std::find(gLog.begin(), gLog.end(), "OnCreate Probe1=null") == gLog.end());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadResourceTest,
    ::testing::Values(
        BadResource{"unknown class", Around("  object P: TNoSuchClass\n  end"), 3,
                    "unknown class TNoSuchClass of object P"},
        BadResource{"unknown property", Around("  Bogus = 1"), 3,
                    "unknown property Bogus of Form1: TTestForm"},
        BadResource{"unknown dotted property", Around("  Font.Colour = 1"), 3,
                    "unknown property Font.Colour"},
        BadResource{"string for an integer", Around("  ClientWidth = 'wide'"), 3,
                    "ClientWidth of Form1: expected an integer, found the string 'wide'"},
        BadResource{"integer beyond 32 bits", Around("  Left = 2147483648"), 3,
                    "2147483648 does not fit in a 32-bit integer"},
        BadResource{"integer beyond 64 bits", Around("  Left = 99999999999999999999"), 3,
                    "out of range"},
        BadResource{"unknown identifier", Around("  Position = poNowhere"), 3,
                    "'poNowhere' is not one of poDesigned"},
        BadResource{"unknown colour", Around("  Color = clPuce"), 3, "'clPuce' is not one of"},
        BadResource{"not a boolean", Around("  OldCreateOrder = Yes"), 3,
                    "expected True or False, found 'Yes'"},
        BadResource{"unprovided create order", Around("  OldCreateOrder = True"), 3,
                    "True is not provided"},
        BadResource{"unknown set element",
                    Around("  object P: TProbe\n    Flavours = [flSour, flHot]\n  end"), 4,
                    "'flHot' is not one of flSweet, flSour, flBitter"},
        BadResource{"identifier for a set", Around("  Anchors = akLeft"), 3, "expected a set"},
        BadResource{"unknown handler", Around("  OnCreate = NoSuchHandler"), 3,
                    "unknown handler 'NoSuchHandler'"},
        BadResource{"handler of another signature", Around("  OnCreate = Down"), 3,
                    "handler 'Down' does not have the signature of OnCreate"},
        BadResource{"handler named by a string", Around("  OnCreate = 'FormCreate'"), 3,
                    "expected a handler name"},
        BadResource{"field of another class", Around("  object Probe1: TApplicationEvents\n  end"),
                    3, "the field Probe1 of TTestForm cannot hold a TApplicationEvents"},
        BadResource{"duplicate name",
                    Around("  object P: TProbe\n  end\n  object P: TProbe\n  end"), 5,
                    "a component named P exists already"},
        BadResource{"control in a non-windowed component",
                    Around("  object E: TApplicationEvents\n    object P: TProbe\n    end\n  end"),
                    4, "P: TProbe cannot be placed in E"},
        BadResource{"missing equals", Around("  Caption 'x'"), 3,
                    "expected '=' after the property name Caption"},
        BadResource{"missing value", Around("  Caption =\n"), 5, "expected a value, found 'end'"},
        BadResource{"unterminated string", Around("  Caption = 'abc"), 3, "unterminated string"},
        BadResource{"unexpected character", Around("  Left = @"), 3, "unexpected character '@'"},
        BadResource{"malformed number", Around("  Left = 12px"), 3, "malformed number '12p'"},
        BadResource{"unclosed set", Around("  Anchors = [akLeft akTop]"), 3,
                    "expected ',' or ']' in the set"},
        BadResource{"missing end", "object Form1: TTestForm\n  Caption = 'x'\n", 3,
                    "missing 'end' of object Form1"},
        BadResource{"text after the end", Around("") + "object X: TProbe\n", 5,
                    "after the root object's end"},
        BadResource{"root of another class", "object Form1: TOtherForm\nend\n", 1,
                    "the root object Form1 is of class TOtherForm, but the form being read is a "
                    "TTestForm"},
        BadResource{"no object keyword", "thing Form1: TTestForm\nend\n", 1, "expected 'object'"},
        BadResource{"blank resource", "  \n", 2, "expected 'object', found the end of the text"},
        BadResource{"no resource", "", 0, "TTestForm has no form resource"}),
    [](const ::testing::TestParamInfo<BadResource>& Info) {
      // Test names may hold only letters, digits and underscores, so every other character of the
      // label becomes an underscore.
      std::string Name = Info.param.Label;
      for (char& C : Name)
        if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
      return Name;
    });

// A derived class can publish a property again; the last one published is used.
class TRedefined : public TProbe {
 public:
  using TProbe::TProbe;
  // Receives the value through the setter published again below.
  int Doubled = 0;
  void PublishProperties(TPublisher& Publisher) override {
    TProbe::PublishProperties(Publisher);
    // Publishes "Number" a second time after the base class has published it. The resource's
    // Number = 21 reaches only this setter, which is why Number stays 0 and Doubled is 42.
    Publisher.Integer("Number", [this](int Value) { Doubled = 2 * Value; });
  }
};

TEST_F(ResourceTest, DerivedClassRedefinesAnInheritedProperty) {
  // Must be registered before reading, or "TRedefined" would fail as an unknown class.
  RegisterClass<TRedefined>("TRedefined");
  gResource = "object Form1: TTestForm\n  object R: TRedefined\n    Number = 21\n  end\nend\n";
  TTestForm* Form = nullptr;
  Application->CreateForm(Form);
  auto* Redefined = dynamic_cast<TRedefined*>(Form->FindComponent("R"));
  ASSERT_NE(Redefined, nullptr);
  EXPECT_EQ(Redefined->Doubled, 42);
  EXPECT_EQ(Redefined->Number, 0);
}

TEST_F(ResourceTest, ExceptionFromOnCreateIsShownAndTheFormStays) {
  struct TThrowingForm : TTestForm {
    using TTestForm::TTestForm;
    void PublishMembers(TMemberTable& Table) override {
      // Makes Boom a handler name that the resource can refer to.
      Table.Methods(this, {{"Boom", &TThrowingForm::Boom}});
    }
    void Boom(TObject*) { throw std::runtime_error("boom in OnCreate"); }
  };
  // The root names TTestForm, and TThrowingForm inherits that ClassName, so the check that the
  // root class matches the form being read passes.
  gResource = "object Form1: TTestForm\n  OnCreate = Boom\nend\n";
  TThrowingForm* Form = nullptr;
  Application->CreateForm(Form);
  // The exception thrown in OnCreate does not escape CreateForm: the form is kept, and the fake
  // backend records the exception text as a message box.
  EXPECT_NE(Form, nullptr);
  EXPECT_EQ(fake.messageBoxes, std::vector<std::string>{"boom in OnCreate"});
}

}  // namespace
