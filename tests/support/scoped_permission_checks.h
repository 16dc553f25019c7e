#pragma once
// Makes the calling thread subject to file permission bits for as long as the
// object lives, even when the tests run as root: CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH leave the thread's effective capabilities and come back
// after. Capabilities belong to one thread on Linux, so other threads keep
// theirs. Without those capabilities (an ordinary user) it changes nothing.

namespace test_support {

class scoped_permission_checks {
public:
    scoped_permission_checks();
    ~scoped_permission_checks();
    scoped_permission_checks(const scoped_permission_checks&) = delete;
    scoped_permission_checks& operator=(const scoped_permission_checks&) = delete;

    // False when the capabilities could not be dropped; the checks are then
    // not in force.
    bool in_force() const { return in_force_; }

private:
    unsigned before_[2] = {0, 0};
    bool in_force_ = false;
};

} // namespace test_support
