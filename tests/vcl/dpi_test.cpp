// Forms designed at 96 pixels per inch shown on displays of other DPIs, on the fake backend:
// scaled when they are read, when their window turns out to be on another display, and on
// WM_DPICHANGED.
#include <gtest/gtest.h>

#include <string>

#include "tests/vcl/vcl_support.h"

namespace {

// The display where new windows appear, and the one the windows are on.
struct TwoDisplays : platform::FakeBackend {
  UINT windowDpi = 0;  // 0: the same as dpi
  UINT GetDisplayDpi(HWND Window) override {
    return Window != nullptr && windowDpi != 0 ? windowDpi : dpi;
  }
};

// The main form's layout: a client-aligned control, and one held by its right and bottom edges
// (anchors must not move it again once it has been scaled).
const char* const kForm = R"(object Form1: TTestForm
  Left = 0
  Top = 0
  ClientHeight = 422
  ClientWidth = 604
  Font.Height = -11
  PixelsPerInch = 96
  object Probe1: TProbe
    Align = alClient
  end
  object Inner: TProbe
    Left = 11
    Top = 7
    Width = 101
    Height = 51
    Anchors = [akRight, akBottom]
  end
end
)";

struct Scale {
  UINT dpi;
  RECT client;  // of the form, and of the aligned control
  RECT inner;   // Left, Top, Width, Height
  int fontHeight;
};

// Sizes go through MulDiv: to the nearest pixel, halves away from zero.
const Scale kScales[] = {
    {96, {0, 0, 604, 422}, {11, 7, 101, 51}, -11},
    {120, {0, 0, 755, 528}, {14, 9, 126, 64}, -14},
    {144, {0, 0, 906, 633}, {17, 11, 152, 77}, -17},
    {192, {0, 0, 1208, 844}, {22, 14, 202, 102}, -22},
};

class DpiTest : public FrameworkTestOn<TwoDisplays> {
 protected:
  TTestForm* MakeForm() {
    gResource = kForm;
    TTestForm* Form = nullptr;
    Application->CreateForm(Form);
    return Form;
  }

  void ExpectLayout(TTestForm* Form, const Scale& Expected) {
    EXPECT_EQ(Form->PixelsPerInch, static_cast<int>(Expected.dpi));
    EXPECT_EQ(Form->Font.Height, Expected.fontHeight);
    EXPECT_EQ(Form->ClientWidth(), Expected.client.right);
    EXPECT_EQ(Form->ClientHeight(), Expected.client.bottom);
    const auto& Window = Native(Form->Handle());
    EXPECT_EQ(Window.width, Expected.client.right);
    EXPECT_EQ(Window.height, Expected.client.bottom);
    const auto& Aligned = Native(Form->Probe1->Handle());
    EXPECT_EQ(Aligned.width, Expected.client.right);
    EXPECT_EQ(Aligned.height, Expected.client.bottom);
    const auto& Inner = Native(Form->Inner->Handle());
    EXPECT_EQ(Inner.x, Expected.inner.left);
    EXPECT_EQ(Inner.y, Expected.inner.top);
    EXPECT_EQ(Inner.width, Expected.inner.right);
    EXPECT_EQ(Inner.height, Expected.inner.bottom);
  }
};

TEST_F(DpiTest, AFormIsScaledFromItsPixelsPerInchToTheDisplaysWhenRead) {
  for (const Scale& Expected : kScales) {
    SCOPED_TRACE(Expected.dpi);
    fake.dpi = Expected.dpi;
    TTestForm* Form = MakeForm();
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->ClientWidth(), Expected.client.right) << "before the window exists";
    Form->Show();
    ExpectLayout(Form, Expected);
    Form->Free();
  }
}

TEST_F(DpiTest, AWindowOnADisplayOfAnotherDpiScalesTheFormAgainInPlace) {
  fake.windowDpi = 144;
  TTestForm* Form = MakeForm();
  ASSERT_NE(Form, nullptr);
  Form->SetBounds(40, 30, Form->Width(), Form->Height());
  Form->Show();
  ExpectLayout(Form, kScales[2]);
  EXPECT_EQ(Native(Form->Handle()).x, 40);
  EXPECT_EQ(Native(Form->Handle()).y, 30);
}

// A desktop-centred form whose window lands on a display of another DPI than the one where new
// windows appear: scaled there, and still centred on the work area with the frame of its DPI.
TEST_F(DpiTest, ACentredFormRescaledForItsWindowsDisplayStaysCentred) {
  fake.captionFrame = RECT{8, 31, 8, 8};  // at 96; the fake scales it to the DPI asked for
  fake.workArea = RECT{0, 0, 1920, 1040};
  const struct {
    UINT appearDpi;
    const Scale& landed;
  } cases[] = {
      {96, kScales[1]}, {96, kScales[2]}, {96, kScales[3]}, {144, kScales[0]}, {192, kScales[2]}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.appearDpi) + " -> " + std::to_string(c.landed.dpi));
    fake.dpi = c.appearDpi;
    fake.windowDpi = c.landed.dpi;
    TTestForm* Form = MakeForm();
    ASSERT_NE(Form, nullptr);
    Form->Position = poDesktopCenter;
    Form->Show();
    ExpectLayout(Form, c.landed);
    const RECT Frame = fake.FrameMargins(WS_OVERLAPPEDWINDOW, 0, c.landed.dpi);
    const int OuterWidth = c.landed.client.right + Frame.left + Frame.right;
    const int OuterHeight = c.landed.client.bottom + Frame.top + Frame.bottom;
    EXPECT_EQ(Form->Left(), (1920 - OuterWidth) / 2);
    EXPECT_EQ(Form->Top(), (1040 - OuterHeight) / 2);
    EXPECT_EQ(Native(Form->Handle()).x, Form->Left());
    EXPECT_EQ(Native(Form->Handle()).y, Form->Top());
    Form->Free();
  }
}

// Centred when first shown only: a window made again later stays where it is.
TEST_F(DpiTest, AWindowMadeAgainKeepsItsPlace) {
  fake.windowDpi = 144;
  TTestForm* Form = MakeForm();
  ASSERT_NE(Form, nullptr);
  Form->Position = poDesktopCenter;
  Form->Show();
  Form->SetBounds(40, 30, Form->Width(), Form->Height());
  fake.windowDpi = 192;
  Form->RecreateWnd();
  EXPECT_EQ(Form->Left(), 40);
  EXPECT_EQ(Form->Top(), 30);
  EXPECT_EQ(Native(Form->Handle()).x, 40);
}

// The suggested rectangle includes the frame; the fake's windows have none.
TEST_F(DpiTest, WmDpiChangedScalesTheFormAndGivesItsWindowTheSuggestedRectangle) {
  TTestForm* Form = MakeForm();
  ASSERT_NE(Form, nullptr);
  Form->Show();
  ExpectLayout(Form, kScales[0]);
  // To 144 and back: the round trip ends where it began.
  for (const Scale* Expected : {&kScales[2], &kScales[0]}) {
    SCOPED_TRACE(Expected->dpi);
    fake.windowDpi = Expected->dpi;
    RECT Suggested{100, 50, 100 + Expected->client.right, 50 + Expected->client.bottom};
    const auto Dpi = static_cast<int>(Expected->dpi);
    fake.SendMessage(Form->Handle(), WM_DPICHANGED, MakeWParam(Dpi, Dpi),
                     reinterpret_cast<LPARAM>(&Suggested));
    ExpectLayout(Form, *Expected);
    EXPECT_EQ(Native(Form->Handle()).x, 100);
    EXPECT_EQ(Native(Form->Handle()).y, 50);
    EXPECT_EQ(Form->Left(), 100);
    EXPECT_EQ(Form->Top(), 50);
  }
}

}  // namespace
