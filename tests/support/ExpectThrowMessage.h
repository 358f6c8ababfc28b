#pragma once

#include <exception>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace telvoro::testing {

// Runs `action` and checks that it raises an exception whose message is exactly `expected`.
template <typename Action>
::testing::AssertionResult throwsMessage(Action&& action, std::string_view expected) {
    try {
        action();
    } catch (const std::exception& error) {
        if (error.what() == expected) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "raised \"" << error.what() << "\", expected \"" << expected << "\"";
    }
    return ::testing::AssertionFailure() << "raised nothing, expected \"" << expected << "\"";
}

} // namespace telvoro::testing

// EXPECT_THROW_MSG(statement, "exact message")
#define EXPECT_THROW_MSG(statement, message)                                                       \
    EXPECT_TRUE(::telvoro::testing::throwsMessage([&] { statement; }, message))
