/*
 * Takes a non-blocking exclusive flock on the data root's lock file, records the outcome in
 * result_, and keeps the descriptor open only while the lock is held.
 */
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

instance_lock::instance_lock(const std::string& data_root) : path_(data_root + "/manager.lock")
{
    try_lock();
}

instance_lock::~instance_lock()
{
    if (fd_ >= 0)
        close(fd_);
}

instance_lock::outcome instance_lock::try_again()
{
    // Only held_elsewhere is retried; acquired and unavailable are returned as they stand.
    if (result_ == outcome::held_elsewhere)
        try_lock();
    return result_;
}

void instance_lock::try_lock()
{
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        result_ = outcome::unavailable;
        return;
    }
    int locked;
    do {
        // LOCK_NB makes a held lock fail with EWOULDBLOCK instead of waiting; an interrupted call
        // is retried.
        locked = flock(fd_, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        result_ = outcome::acquired;
        return;
    }
    result_ = errno == EWOULDBLOCK ? outcome::held_elsewhere : outcome::unavailable;
    // On any failure the descriptor is closed and fd_ reset to -1, so neither try_again nor the
    // destructor acts on a stale one.
    close(fd_);
    fd_ = -1;
}
