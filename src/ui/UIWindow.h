#pragma once
#include "src/level/AppObject.h"
#include "src/ui/BaseWin.h"

// A window whose application is of class T: App() is the manager's application as a T, or null.
template <class T> class UIWindow : public BaseWin {
public:
    T* App() const { return dynamic_cast<T*>(_app()); }
};
