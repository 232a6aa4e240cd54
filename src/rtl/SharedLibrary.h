// A shared library opened when it is first needed rather than at the program's start, and its functions
// looked up by name. Libraries that only a few commands use (the network library, the desktop's secret
// store) are opened this way, so that loading them and their own dependencies does not delay every start.
#pragma once

#include <QString>

namespace brv {

class TSharedLibrary {
public:
    // Opens the library named by its soname ("libcurl.so.4"); a library that cannot be opened leaves
    // Loaded() false and its reason in Error(). The library stays loaded for the rest of the run.
    explicit TSharedLibrary(const char* AName);
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    bool Loaded() const { return FHandle != nullptr && FError.isEmpty(); }
    QString Error() const { return FError; }

    // Stores the function named AName (looked up in the library and its dependencies) into AFunction;
    // a missing name leaves AFunction empty, makes Loaded() false and names the function in Error().
    template <typename F>
    void Bind(F& AFunction, const char* AName) {
        AFunction = reinterpret_cast<F>(Symbol(AName));
    }

private:
    void* Symbol(const char* AName);

    void* FHandle = nullptr;
    QString FError;
};

}  // namespace brv
