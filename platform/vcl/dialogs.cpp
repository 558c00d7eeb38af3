#include "platform/vcl/dialogs.h"

#include "platform/backend.h"
#include "platform/vcl/forms.h"
#include "platform/windows_api.h"

void ShowMessagePos(const std::string& Msg, int X, int Y) {
  // The box makes calls of its own; the caller's code must survive them.
  DWORD LastError = GetLastError();
  HWND Owner = nullptr;
  std::string Caption;
  if (Application != nullptr) {
    Caption = Application->Title;
    TForm* Main = Application->MainForm();
    if (Main != nullptr && Main->HandleAllocated()) Owner = Main->Handle();
  }
  platform::CurrentBackend().MessageBox(Owner, Msg, Caption, X, Y);
  SetLastError(LastError);
}

void ShowMessage(const std::string& Msg) {
  ShowMessagePos(Msg, -1, -1);
}
