#pragma once

#include <atomic>
#include <optional>
#include <utility>

// An optional value that is rarely set, held behind a pointer shared by its copies: absent
// it costs one pointer's room rather than the value's, and copies share it. The count of
// holders lives beside the value, so a set one also costs one pointer (a shared_ptr would
// take two in every holder, set or not). It reads like std::optional; the value is never
// changed in place, only replaced. Copies may be held and dropped on any thread.
template <typename T> class SharedValue
{
public:
    SharedValue() = default;
    SharedValue(std::nullopt_t) { }
    SharedValue(T value)
        : node_(new Node{{1}, std::move(value)})
    {
    }
    SharedValue(const std::optional<T>& value)
        : node_(value ? new Node{{1}, *value} : nullptr)
    {
    }
    SharedValue(const SharedValue& other) noexcept
        : node_(other.node_)
    {
        if (node_)
            node_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    SharedValue(SharedValue&& other) noexcept
        : node_(std::exchange(other.node_, nullptr))
    {
    }
    SharedValue& operator=(const SharedValue& other) noexcept
    {
        SharedValue copy(other);
        std::swap(node_, copy.node_);
        return *this;
    }
    SharedValue& operator=(SharedValue&& other) noexcept
    {
        SharedValue taken(std::move(other));
        std::swap(node_, taken.node_);
        return *this;
    }
    ~SharedValue() { reset(); }

    bool has_value() const { return node_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return node_->value; }
    const T* operator->() const { return &node_->value; }
    void reset()
    {
        Node* node = std::exchange(node_, nullptr);
        // The last holder sees every other holder's work on the value done.
        if (node && node->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete node;
    }
    operator std::optional<T>() const
    {
        return node_ ? std::optional<T>(node_->value) : std::nullopt;
    }

    bool operator==(const std::optional<T>& other) const
    {
        return has_value() == other.has_value() && (!node_ || node_->value == *other);
    }
    bool operator==(const SharedValue& other) const
    {
        return node_ == other.node_ || (node_ && other.node_ && node_->value == other.node_->value);
    }

private:
    struct Node {
        std::atomic<int> holders;
        const T value;
    };
    Node* node_ = nullptr;
};
