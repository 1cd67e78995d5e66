#pragma once

#include <dlfcn.h>

// A virtual display without a window manager lacks atoms such as WM_PROTOCOLS, which the framework
// asks for only if they exist and then uses anyway; Xlib's default error handler would end the
// process. Plug-ins get no error handler from the framework (hosts install their own), so programs
// that put an editor on such a display install a lenient one, as the framework does for apps.
inline void tolerateBareDisplayErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    static const bool installed = []
    {
        void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (xlib == nullptr)
            return false;
        auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"));
        if (setHandler == nullptr)
            return false;
        setHandler([](void*, void*) { return 0; });
        return true;
    }();
    (void)installed;
}
