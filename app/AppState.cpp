/*
 * Holds the one process-wide TAppState as a function-local static, created on the first call.
 */
#include "AppState.h"

TAppState &AppState()
{
    static TAppState state;
    return state;
}
