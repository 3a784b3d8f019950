// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/picture_failures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/failure.h"

namespace fractal {
namespace {

// Checks that a failure keeps its kind when it is caught as the common Failure type, and again
// after it has been reworded. Each row holds a function that throws and the kind expected from
// either layer, with nullopt for the layer that must not claim it. Both tests run the same rows
// through CatchFailure, the second one nesting a further call in the handler. A new row is
// therefore covered by both tests at once.
struct FailureCase {
    const char* why;
    std::function<void()> raise;
    std::optional<FailureKind> engineKind;
    std::optional<PictureFailureKind> pictureKind;
};

// Each layer's failures keep their own kind, and only that one: the exit
// status of fractal-render and the join's refusals tell them apart by it.
std::vector<FailureCase> FailureCases() {
    return {
        {"an engine failure has no picture kind", [] { throw FloatingOverflow(); },
         FailureKind::Overflow, std::nullopt},
        {"running out of memory in an encoder is the engine's Resources",
         [] { throw OutOfMemory(); }, FailureKind::Resources, std::nullopt},
        {"a damaged picture is a read failure", [] { throw UnreadablePicture("is damaged"); },
         std::nullopt, PictureFailureKind::FileRead},
        {"a file that cannot be opened is not the file's fault",
         [] { throw UnopenablePicture("Too many open files"); }, std::nullopt,
         PictureFailureKind::FileOpen},
        {"a file failure is a picture failure with its reason",
         [] { throw FileFailureFor(PictureFailureKind::FileWrite, "x.png", "No space"); },
         std::nullopt, PictureFailureKind::FileWrite},
    };
}

// Catches what `raise` throws as the engine's Failure, as the programs do.
template <typename Handle>
void CatchFailure(const std::function<void()>& raise, Handle handle) {
    try {
        raise();
        // Reached only when raise returns normally; handle is then not called, so without this
        // line its checks would be skipped in silence. An exception of another type is not caught
        // here and fails the test through the framework.
        ADD_FAILURE() << "nothing thrown";
    } catch (const Failure& failure) {
        handle(failure);
    }
}

TEST(PictureFailures, EachLayerNamesItsOwnKind) {
    for (const FailureCase& c : FailureCases()) {
        CatchFailure(c.raise, [&](const Failure& failure) {
            // Both kinds are checked for every row, so a failure that answered to both layers
            // would fail on the side where nullopt is expected.
            EXPECT_EQ(failure.kind(), c.engineKind) << c.why;
            EXPECT_EQ(PictureKindOf(failure), c.pictureKind) << c.why;
        });
    }
}

TEST(PictureFailures, RewordedFailureKeepsItsLayerAndKind) {
    for (const FailureCase& c : FailureCases()) {
        CatchFailure(c.raise, [&](const Failure& failure) {
            // The rewording runs inside the handler for the first failure, so that object is still
            // alive while its text, kind and type are compared with the new one.
            CatchFailure([&] { ThrowReworded(failure, std::string("--join: ") + failure.what()); },
                         [&](const Failure& reworded) {
                             EXPECT_EQ(reworded.what(), std::string("--join: ") + failure.what())
                                 << c.why;
                             EXPECT_EQ(reworded.kind(), c.engineKind) << c.why;
                             EXPECT_EQ(PictureKindOf(reworded), c.pictureKind) << c.why;
                             // The static type is Failure in both cases, so only the dynamic type
                             // shows whether the rewording kept a FileFailure or flattened it to a
                             // more general type.
                             const auto* file = dynamic_cast<const FileFailure*>(&failure);
                             const auto* kept = dynamic_cast<const FileFailure*>(&reworded);
                             // Being a FileFailure must hold for both or for neither. The
                             // assertion leaves the lambda when it fails, which keeps the line
                             // below from reading through a null pointer.
                             ASSERT_EQ(kept != nullptr, file != nullptr) << c.why;
                             if (file != nullptr) {
                                 EXPECT_EQ(kept->reason(), file->reason()) << c.why;
                             }
                         });
        });
    }
}

}  // namespace
}  // namespace fractal
