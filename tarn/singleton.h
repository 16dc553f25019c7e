#pragma once
// Process-wide single instance of T, made on first use (thread-safe) and
// destroyed at process end in reverse order of construction.

namespace tarn {

template <typename T>
class singleton {
public:
    static T* instance()
    {
        static T object;
        return &object;
    }

protected:
    singleton() = default;
    ~singleton() = default;
};

} // namespace tarn
