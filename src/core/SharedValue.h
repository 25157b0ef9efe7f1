#pragma once

#include <memory>
#include <optional>
#include <utility>

// An optional value that is rarely set, held behind a shared pointer: absent it costs one
// pointer's room rather than the value's, and copies share it. It reads like
// std::optional; the value is never changed in place, only replaced.
template <typename T> class SharedValue
{
public:
    SharedValue() = default;
    SharedValue(std::nullopt_t) { }
    SharedValue(T value)
        : value_(std::make_shared<const T>(std::move(value)))
    {
    }
    SharedValue(const std::optional<T>& value)
    {
        if (value)
            value_ = std::make_shared<const T>(*value);
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    void reset() { value_.reset(); }
    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    bool operator==(const std::optional<T>& other) const
    {
        return has_value() == other.has_value() && (!value_ || *value_ == *other);
    }
    bool operator==(const SharedValue& other) const
    {
        return value_ == other.value_ || (value_ && other.value_ && *value_ == *other.value_);
    }

private:
    std::shared_ptr<const T> value_;
};
