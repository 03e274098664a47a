// The window a modal dialog belongs to. Only the window levels define it, around their own
// widget; every level below passes the pointer on untouched. nullptr: there is no window.
#pragma once

namespace platform {

class Window;

}  // namespace platform
