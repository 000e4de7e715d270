// The load errors as the library reports them: each one its own status, whose text is the error's message,
// found from the failure itself, not from its words.

#include <gtest/gtest.h>

#include <set>

#include "library/status.h"
#include "loaders/load_error.h"

namespace {

constexpr LoadError kLastLoadError = LoadError::NoSuchSubsong;

tarnel_status StatusRaisedFor(LoadError error) {
    try {
        RaiseLoadError(error);
    } catch (const QuovelException& failure) {
        return StatusOfLoadFailure(failure);
    }
    return TARNEL_OK;
}

TEST(LoadErrorTest, EachErrorIsAStatusOfItsOwnWithTheErrorsMessage) {
    std::set<int> statuses;
    for (int code = 0; code <= int(kLastLoadError); ++code) {
        const LoadError error = LoadError(code);
        const tarnel_status status = StatusRaisedFor(error);
        EXPECT_NE(status, TARNEL_ERROR_INTERNAL) << LoadErrorText(error);
        EXPECT_STREQ(tarnel_status_text(status), LoadErrorText(error));
        statuses.insert(status);
    }
    EXPECT_EQ(statuses.size(), size_t(kLastLoadError) + 1);
}

// A device's failure, or any text raised apart from the table, even in the same words, is none of them.
TEST(LoadErrorTest, AFailureRaisedOtherwiseIsAnInternalError) {
    const std::string sameWords = LoadErrorText(LoadError::InvalidPattern);
    for (const char* message : {"Audio device lost", sameWords.c_str()})
        EXPECT_EQ(StatusOfLoadFailure(QuovelException{message}), TARNEL_ERROR_INTERNAL) << message;
}

}  // namespace
