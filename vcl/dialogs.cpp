/*
 * Shows a modal message box through Application when one exists, otherwise straight through the
 * backend with an empty caption.
 */
#include "vcl/dialogs.h"

#include <string>

#include "platform/backend.h"
#include "vcl/forms.h"

void ShowMessagePos(const std::string& Msg, int X, int Y) {
  if (Application != nullptr)
    Application->MessageBoxPos(Msg, X, Y);
  else
    platform::CurrentBackend().MessageBox(nullptr, Msg, "", X, Y);
}

void ShowMessage(const std::string& Msg) {
  ShowMessagePos(Msg, -1, -1);
}
