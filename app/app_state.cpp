/*
 * Resetting assigns over the one static object, so references from App() stay valid.
 */
#include "app/app_state.h"

namespace {
AppState g_state;
}

AppState& App() {
    return g_state;
}

void ResetAppState() {
    g_state = AppState{};
}
