// Shared pieces of the framework tests: a fixture with the fake backend and the application,
// a probe control that publishes one property of every kind and logs what reaches it, and a
// form whose resource text each test chooses.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_backend.h"
#include "platform/windows_api.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/form_resource.h"
#include "vcl/forms.h"

// What happened, in order, across all objects of a test.
inline std::vector<std::string> gLog;

inline std::string Hex(UINT Value) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%04X", Value);
  return Text;
}

enum TFlavour { flSweet, flSour, flBitter };

class TProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::string ClassName() const override { return "TProbe"; }

  int Number = 0;
  std::string Text;
  bool Flag = false;
  TFlavour Flavour = flSweet;
  TSet<TFlavour> Flavours;
  TFont Font;
  TNotifyEvent OnPoke;
  // Message numbers handled here instead of by the inherited Dispatch.
  std::vector<UINT> Handles{WM_CREATE, WM_DESTROY, WM_SIZE, WM_ERASEBKGND};
  int Paints = 0;
  HDC PaintDC = nullptr;            // Canvas().Handle() during the last paint
  HDC CreateDC = nullptr;           // Canvas().Handle() during WM_CREATE
  HWND HandleAtCreate = nullptr;    // Handle() during WM_CREATE
  std::function<void()> AtCreate;   // runs during WM_CREATE, when set
  std::function<void()> AtDestroy;  // runs during WM_DESTROY, when set

  void PublishProperties(TPublisher& Publisher) override {
    TCustomControl::PublishProperties(Publisher);
    Publisher.Integer("Number", [this](int Value) { Number = Value; });
    Publisher.String("Text", [this](const std::string& Value) { Text = Value; });
    Publisher.Boolean("Flag", [this](bool Value) { Flag = Value; });
    Publisher.Enumeration<TFlavour>(
        "Flavour", {{"flSweet", flSweet}, {"flSour", flSour}, {"flBitter", flBitter}},
        [this](TFlavour Value) { Flavour = Value; });
    Publisher.Set<TFlavour>("Flavours",
                            {{"flSweet", flSweet}, {"flSour", flSour}, {"flBitter", flBitter}},
                            [this](TSet<TFlavour> Value) { Flavours = Value; });
    Publisher.Object("Font", Font);
    Publisher.Event("OnPoke", OnPoke);
  }

  void Loaded() override {
    TCustomControl::Loaded();
    gLog.push_back("Loaded " + Name + " Number=" + std::to_string(Number));
  }

  void Dispatch(TMessage& Message) override {
    for (UINT Handled : Handles) {
      if (Message.Msg != Handled) continue;
      gLog.push_back(Name + " " + Hex(Message.Msg));
      if (Message.Msg == WM_CREATE) {
        HandleAtCreate = HandleAllocated() ? Handle() : nullptr;
        CreateDC = Canvas().Handle();
        if (AtCreate) AtCreate();
      }
      if (Message.Msg == WM_DESTROY && AtDestroy) AtDestroy();
      if (Message.Msg == WM_ERASEBKGND) Message.Result = 1;
      return;
    }
    TCustomControl::Dispatch(Message);
  }

  void DefaultHandler(TMessage& Message) override {
    gLog.push_back(Name + " default " + Hex(Message.Msg));
    TCustomControl::DefaultHandler(Message);
  }

  using TWinControl::CreateParams;

 protected:
  void Paint() override {
    ++Paints;
    PaintDC = Canvas().Handle();
    gLog.push_back(Name + " Paint");
  }
};

// A form whose resource is gResource; it publishes fields and handlers for the tests.
inline std::string gResource;

class TTestForm : public TForm {
 public:
  using TForm::TForm;
  std::string ClassName() const override { return "TTestForm"; }
  std::string_view FormResource() const override { return gResource; }

  TProbe* Probe1 = nullptr;
  TProbe* Inner = nullptr;
  TApplicationEvents* Events1 = nullptr;
  int Pokes = 0;

  void PublishMembers(TMemberTable& Table) override {
    TForm::PublishMembers(Table);
    Table.Field("Probe1", Probe1);
    Table.Field("Inner", Inner);
    Table.Field("Events1", Events1);
    Table.Methods(this, {{"FormCreate", &TTestForm::FormCreate},
                         {"Poke", &TTestForm::Poke},
                         {"Down", &TTestForm::Down},
                         {"Idle", &TTestForm::Idle}});
  }

  void Loaded() override {
    TForm::Loaded();
    gLog.push_back("Loaded " + Name);
  }

  void FormCreate(TObject*) {
    gLog.push_back(std::string("OnCreate Probe1=") + (Probe1 != nullptr ? Probe1->Name : "null"));
  }
  void Poke(TObject* Sender) {
    ++Pokes;
    gLog.push_back("Poke " + static_cast<TComponent*>(Sender)->Name);
  }
  void Down(TObject*, TMouseButton, TShiftState, int X, int Y) {
    gLog.push_back("Down " + std::to_string(X) + "," + std::to_string(Y));
  }
  void Idle(TObject*, bool& Done) {
    gLog.push_back("Idle");
    Done = false;
  }
};

// The framework started on a fake backend of type B (the recording fake, or one derived from it).
template <class B>
class FrameworkTestOn : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    gResource.clear();
    FrameworkStartUp();
    RegisterClass<TProbe>("TProbe");
  }
  void TearDown() override { FrameworkShutDown(); }

  // Window record of the fake; throws (failing the test) when the window does not exist.
  platform::FakeBackend::Window& Native(HWND Window) { return fake.windows.at(Window); }

  B fake;
};

using FrameworkTest = FrameworkTestOn<platform::FakeBackend>;
