#pragma once

#include <memory>

class InstanceLock;
class SettingsStore;

// Gives a starting copy its number: 0 to the copy that takes the lock, the
// shared counter plus one to every copy started while copy 0 runs.
class CopyNumbering {
public:
    static constexpr const char *kLockName = "LarkspanProV3.0CN";

    // The lock stays with `lock` for the life of the copy.
    static int Number(SettingsStore &store, std::unique_ptr<InstanceLock> &lock);
};
