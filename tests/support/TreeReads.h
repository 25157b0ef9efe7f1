#pragma once

#include "platform/AccessibleTree.h"
#include "support/TestSupport.h"

#include <functional>
#include <memory>
#include <optional>

// Runs `job` where the tree's calls may be made and waits for its result, serving the
// event loop meanwhile. Nothing when it does not come within the budget.
template <typename Result>
std::optional<Result> readTree(std::function<Result(AccessibleTree& tree)> job,
    AccessibleTree& tree = AccessibleTree::shared(), int budgetMs = 10000)
{
    auto result = std::make_shared<std::optional<Result>>();
    tree.read<Result>(
        budgetMs, nullptr, std::move(job), [result](Result value) { *result = std::move(value); });
    waitUntil([&] { return result->has_value(); }, budgetMs + 2000);
    return *result;
}
