#pragma once

#include <QtGlobal>
#include <atomic>

namespace service_slot_detail
{
// How many services are registered right now, over every type.
inline std::atomic<int> registered{0};
} // namespace service_slot_detail

// Where a service's shared() finds the one instance of the program. The owner of the
// services registers each one for exactly as long as it lives; shared() never makes one.
// Asking while none is registered (before start-up, after shut-down, or in a process
// that never builds the services) is a programming error and ends the process with a
// message naming the service. Main thread only.
template <class T> class ServiceSlot
{
public:
    static T& get(const char* name)
    {
        if (!instance_)
            qFatal("%s::shared() was asked while no %s exists: the services object owns it, "
                   "and it is not built yet or already gone",
                name, name);
        return *instance_;
    }
    static T* find() { return instance_; }

    // Makes `service` the one that shared() answers with, until this is destroyed.
    class Registration
    {
    public:
        Registration(T& service, const char* name)
        {
            if (instance_)
                qFatal("A second %s was registered while the first still lives", name);
            instance_ = &service;
            ++service_slot_detail::registered;
        }
        ~Registration()
        {
            instance_ = nullptr;
            --service_slot_detail::registered;
        }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
    };

private:
    static inline T* instance_ = nullptr;
};

// The number of services registered right now; zero once their owner is gone.
inline int registeredServiceCount()
{
    return service_slot_detail::registered.load();
}
