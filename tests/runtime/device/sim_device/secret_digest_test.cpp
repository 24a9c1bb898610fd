#include "sim_device/secret_digest.hpp"

#include <gtest/gtest.h>

namespace {

using mirn::secret::SecretString;

TEST(SecretDigest, RecognisesOnlyTheSameSecret) {
    const std::string stored = mirn::sim_device::secret_digest(SecretString("harbour-lab-2026"));

    EXPECT_EQ(stored.find("harbour"), std::string::npos);
    EXPECT_TRUE(mirn::sim_device::secret_matches(stored, SecretString("harbour-lab-2026")));
    EXPECT_FALSE(mirn::sim_device::secret_matches(stored, SecretString("harbour-lab-2025")));
    EXPECT_FALSE(mirn::sim_device::secret_matches("nonsense", SecretString("harbour-lab-2026")));
    // A fresh salt each time: the same secret never gives the same stored text.
    EXPECT_NE(stored, mirn::sim_device::secret_digest(SecretString("harbour-lab-2026")));
}

}  // namespace
