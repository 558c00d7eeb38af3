// Shared pieces of the control tests against the recording fake backend: a fixture that loads
// the fake library, marks the versions available and places one control on a form, and a probe
// control that opens the protected members a test must see.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "binding_reset.h"
#include "control/unit_TOpenGLControl_version_007.h"
#include "glapi/binding_chain.h"
#include "glapi/unit_TOpenGLVersion_version_011.h"
#include "platform/fake/fake_backend.h"
#include "platform/windows_api.h"
#include "vcl/forms.h"

class TProbeControl : public TOpenGLControl {
 public:
  using TOpenGLControl::mPixelFormatDescriptor;
  using TOpenGLControl::mPixelFormatNumber;
  using TOpenGLControl::TOpenGLControl;
  using TWinControl::DestroyHandle;
};

using Calls = std::vector<std::string>;

inline Calls Join(std::initializer_list<Calls> Parts) {
  Calls Result;
  for (const Calls& Part : Parts) Result.insert(Result.end(), Part.begin(), Part.end());
  return Result;
}

// The calls recorded after the first one equal to Marker (all of them when it never came).
inline Calls After(const Calls& All, const std::string& Marker) {
  auto Found = std::find(All.begin(), All.end(), Marker);
  return Found == All.end() ? All : Calls(Found + 1, All.end());
}

inline long Count(const Calls& All, const std::string& Call) {
  return static_cast<long>(std::count(All.begin(), All.end(), Call));
}

// A version the binding's chain does not reach: the control refuses it.
inline constexpr auto kAboveTopOfChainVersion = static_cast<TOpenGLVersion>(kTopOfChainVersion + 1);

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBindingForTests();
    mSavedRegistry = OpenGLVersionAvailable;
    MarkAvailableUpTo(kTopOfChainVersion);
    ASSERT_TRUE(TOpenGLAPILibrary::LoadLibrary());
  }

  void TearDown() override {
    // Handlers may capture a test's locals, which are gone by now.
    if (Control != nullptr) {
      Control->SetOnCreate(nullptr);
      Control->SetOnResizeViewport(nullptr);
      Control->SetOnDraw(nullptr);
      Control->SetOnDestroy(nullptr);
    }
    if (Form != nullptr) Form->Free();  // destroys the windows: WMDestroy runs here
    Control = nullptr;
    Form = nullptr;
    OpenGLVersionAvailable = mSavedRegistry;
    ResetBindingForTests();
  }

  static void MarkAvailableUpTo(TOpenGLVersion Highest) {
    for (std::size_t Version = 0; Version < kOpenGLVersionCount; ++Version)
      OpenGLVersionAvailable[Version] = Version != GL_VERSION_NONE && Version <= Highest;
  }

  // A 604 x 422 control on a form, with the options set and, when Load, Loaded run as the
  // form-resource reader runs it. Every event is recorded among the backend's calls.
  TProbeControl& Make(TOpenGLVersion Version = kTopOfChainVersion, bool DoubleBuffer = true,
                      bool VerticalSync = true, bool Load = true) {
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 604, 422);
    Control = new TProbeControl(Form);
    Control->SetParent(Form);
    Control->SetBounds(0, 0, 604, 422);
    Control->SetOptionOpenGLVersion(Version);
    Control->SetOptionDoubleBufferEnabled(DoubleBuffer);
    Control->SetOptionVerticalSyncEnabled(VerticalSync);
    for (auto [Name, Setter] : {std::pair{"OnCreate", &TOpenGLControl::SetOnCreate},
                                std::pair{"OnResizeViewport", &TOpenGLControl::SetOnResizeViewport},
                                std::pair{"OnDraw", &TOpenGLControl::SetOnDraw},
                                std::pair{"OnDestroy", &TOpenGLControl::SetOnDestroy}})
      (Control->*Setter)([this, Name = std::string(Name)](TObject* Sender) {
        EXPECT_EQ(Sender, Control) << Name;
        Fake.Record(Name);
      });
    if (Load) Control->Loaded();
    return *Control;
  }

  // Makes the windows: WM_CREATE, then WM_SIZE, reach the control.
  void Show() { Form->Show(); }
  void Paint() { Control->Repaint(); }
  HWND Window() { return Control->Handle(); }
  HDC DC() { return Fake.windows.at(Control->Handle()).dc; }

  platform::FakeBackend Fake;
  TForm* Form = nullptr;
  TProbeControl* Control = nullptr;

 private:
  std::array<bool, kOpenGLVersionCount> mSavedRegistry{};
};
