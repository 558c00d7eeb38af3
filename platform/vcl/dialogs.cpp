/*
 * Shows a message box through the current backend, captioned with the application's title and
 * owned by the main form's window once that window exists.
 */
#include "platform/vcl/dialogs.h"

#include <string>

#include "platform/backend.h"
#include "platform/vcl/forms.h"

void ShowMessagePos(const std::string& Msg, int X, int Y) {
  HWND Owner = nullptr;
  std::string Caption;
  if (Application != nullptr) {
    Caption = Application->Title;
    TForm* Main = Application->MainForm();
    // Without an application the box has no owner and an empty caption; a main form whose handle
    // is not yet allocated also leaves it ownerless.
    if (Main != nullptr && Main->HandleAllocated()) Owner = Main->Handle();
  }
  platform::CurrentBackend().MessageBox(Owner, Msg, Caption, X, Y);
}

void ShowMessage(const std::string& Msg) {
  ShowMessagePos(Msg, -1, -1);
}
