// The binding's state is process-wide and the program never resets it; tests do, between cases.
#pragma once

// Clears every flag and entry-point variable of the binding and forgets the library handle
// (without freeing it). The version registry is left as it is.
void ResetBindingForTests();
