/*
 * Picks a starting copy's number from a lock and a stored counter, and writes default settings for
 * a number above 0 that has no run mark yet.
 */
#include "settings/CopyNumbering.h"

#include "platform/InstanceLock.h"
#include "settings/SettingsStore.h"

int CopyNumbering::Number(SettingsStore &store, std::unique_ptr<InstanceLock> &lock)
{
    lock = std::make_unique<InstanceLock>(QString::fromLatin1(kLockName));
    if (lock->tryAcquire() != InstanceLock::Outcome::HeldElsewhere) {
        store.ResetCopyCounter();
        return 0;
    }
    // A copy 0 runs, so the counter exists; a missing one counts as 0.
    const qint32 counter = store.ReadCopyCounter().value_or(0);
    store.IncrementCopyCounter(counter);
    // A counter of 2 is stored as 3, and this copy becomes 3.
    const int copy = counter + 1;
    if (!store.IsCopyInitialized(copy))
        store.WriteDefaultSettings(copy);
    return copy;
}
