#pragma once
// One manager per data root: an exclusive flock on data root +
// "/manager.lock", held for the life of the object. The kernel drops it when
// the holder ends in any way, so a lock left by a killed manager is free
// again at once. The descriptor is close-on-exec: engines never hold it.
//
// Any one thread, at start-up before the registry loads. Nothing blocks:
// each try asks the kernel once.

#include <string>

class instance_lock {
public:
    enum class outcome { acquired, held_elsewhere, unavailable };

    // Tries the lock once, without waiting. `unavailable`: the lock file
    // cannot be opened (the later steps of start-up report that data root).
    explicit instance_lock(const std::string& data_root);
    // Tries once more while the lock is held elsewhere (a manager that is
    // closing lets it go a moment later); the outcome of the try.
    outcome try_again();
    ~instance_lock();
    instance_lock(const instance_lock&) = delete;
    instance_lock& operator=(const instance_lock&) = delete;

    outcome result() const { return result_; }

private:
    void try_lock();

    std::string path_;
    int fd_ = -1;
    outcome result_ = outcome::unavailable;
};
