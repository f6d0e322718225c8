/*
 * Checks the vector operations and the physics functions against values worked out by hand. Body
 * and Ground build the protobuf inputs, and ExpectVector compares results component by component.
 * Gravity yields a force, Integrate turns a force and a time step into a new position and
 * velocity, and Collide corrects a body in place and reports its status. The tests share no state,
 * so they can run in any order.
 */
#include "rules/physics.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "rules/vector_math.h"

namespace velorin {
namespace {

// Velocity defaults to the zero vector, and the orientation fields stay unset.
proto::Physic Body(double mass, double radius, const proto::Vector3& position,
                   const proto::Vector3& velocity = {}) {
    proto::Physic physic;
    physic.set_mass(mass);
    physic.set_radius(radius);
    *physic.mutable_position() = position;
    *physic.mutable_position_dt() = velocity;
    return physic;
}

// The type is a parameter so that a test can place a body inside something that is not ground,
// such as water.
proto::Element Ground(double radius, const proto::Vector3& position,
                      proto::TypeEnum type = proto::TYPE_GROUND) {
    proto::Element element;
    element.set_name("earth");
    element.set_type_enum(type);
    *element.mutable_physic() = Body(1e12, radius, position);
    return element;
}

// The tolerance is absolute and applies to each component. A NaN component fails, since its
// difference is never within the tolerance. Tests with small expected values pass a tighter bound.
void ExpectVector(const proto::Vector3& v, double x, double y, double z, double tolerance = 1e-12) {
    EXPECT_NEAR(v.x(), x, tolerance);
    EXPECT_NEAR(v.y(), y, tolerance);
    EXPECT_NEAR(v.z(), z, tolerance);
}

TEST(VectorMathTest, OperationsOnHandValues) {
    const auto a = MakeVector3(2, 3, 4);
    const auto b = MakeVector3(5, 6, 7);
    ExpectVector(a + b, 7, 9, 11);
    ExpectVector(a - b, -3, -3, -3);
    ExpectVector(-a, -2, -3, -4);
    ExpectVector(a * 2.0, 4, 6, 8);
    ExpectVector(0.5 * a, 1, 1.5, 2);
    // 2·5 + 3·6 + 4·7 = 10 + 18 + 28 = 56.
    EXPECT_DOUBLE_EQ(Dot(a, b), 56.0);
    // a × b = (3·7 − 4·6, 4·5 − 2·7, 2·6 − 3·5).
    ExpectVector(Cross(a, b), -3, 6, -3);
    // x × y = +z fixes the right-handed orientation.
    ExpectVector(Cross(MakeVector3(1, 0, 0), MakeVector3(0, 1, 0)), 0, 0, 1);
    // √(9 + 16 + 144) = √169 = 13, so the length is a whole number.
    EXPECT_DOUBLE_EQ(Length(MakeVector3(3, 4, 12)), 13.0);
    ExpectVector(Normalize(MakeVector3(3, 4, 12)), 3.0 / 13, 4.0 / 13, 12.0 / 13);
}

// A zero vector has no direction, and Normalize reports this as NaN instead of returning zero or
// failing. Callers can detect it with HasNaN, for which one NaN component is enough.
TEST(VectorMathTest, NormalizingZeroGivesNaN) {
    EXPECT_TRUE(HasNaN(Normalize(MakeVector3(0, 0, 0))));
    EXPECT_FALSE(HasNaN(MakeVector3(0, 0, 0)));
    EXPECT_TRUE(HasNaN(MakeVector3(0, std::nan(""), 0)));
}

// The order of the arguments matters: the result is the force on the second body, pointing toward
// the first.
TEST(PhysicsTest, GravityPullsBTowardAWithNewtonsLaw) {
    const auto a = Body(1e10, 1, MakeVector3(0, 0, 0));
    const auto b = Body(2, 1, MakeVector3(0, 0, 10));
    // 6.6743e-11 · 1e10 · 2 / 10² = 0.0133486, along −z.
    ExpectVector(Gravity(a, b), 0, 0, -0.0133486, 1e-15);
    // Off-axis: distance 5 along (3, 4, 0)/5 from b to a.
    const auto c = Body(1e11, 1, MakeVector3(3, 4, 0));
    const auto d = Body(1, 1, MakeVector3(0, 0, 0));
    const double magnitude = 6.6743e-11 * 1e11 / 25;  // 0.266972
    ExpectVector(Gravity(c, d), 0.6 * magnitude, 0.8 * magnitude, 0, 1e-15);
}

// The position must be advanced with the old velocity. In x that gives 1 + 0.5·0.5 + 2·0.125 =
// 1.5; updating the velocity to 1.5 first would give 2.
TEST(PhysicsTest, IntegrateMovesWithHalfAccelerationThenUpdatesVelocity) {
    auto p = Body(2, 1, MakeVector3(1, 2, 3), MakeVector3(0.5, 0, -1));
    Integrate(p, MakeVector3(4, 0, 2), 0.5);
    // a = (2, 0, 1); position += v·0.5 + a·0.125; velocity += a·0.5.
    ExpectVector(p.position(), 1.5, 2, 2.625);
    ExpectVector(p.position_dt(), 1.5, 0, -0.5);
    EXPECT_EQ(p.mass(), 2);
    EXPECT_EQ(p.radius(), 1);
}

TEST(PhysicsTest, CollidePushesOutOfTheGroundAndCancelsTheNormalVelocity) {
    // The radii add up to 11 and the distance is 10.5, so the body is lifted by 0.5 along +z. Its
    // downward speed of 2 is removed while the sideways speed of 1 stays.
    auto p = Body(1, 1, MakeVector3(0, 0, 10.5), MakeVector3(1, 0, -2));
    EXPECT_EQ(Collide(p, Ground(10, MakeVector3(0, 0, 0))), proto::STATUS_ON_GROUND);
    ExpectVector(p.position(), 0, 0, 11);
    ExpectVector(p.position_dt(), 1, 0, 0);

    // An off-centre ground: the body at (3, 4, 0) + (6, 8, 0)/10 · 4 is pushed to
    // distance 5 + 1 = 6 along (0.6, 0.8, 0), and the inward velocity is removed.
    auto q = Body(1, 1, MakeVector3(3 + 2.4, 4 + 3.2, 0), MakeVector3(-0.6, -0.8, 2));
    EXPECT_EQ(Collide(q, Ground(5, MakeVector3(3, 4, 0))), proto::STATUS_ON_GROUND);
    ExpectVector(q.position(), 3 + 3.6, 4 + 4.8, 0);
    ExpectVector(q.position_dt(), 0, 0, 2);
}

// Each case must leave the body unchanged. Ordered comparisons with NaN are false, so contact has
// to be the branch taken when "closer than" is true; an early return on "not closer" written as >=
// would let NaN through. Water gives STATUS_UNKNOWN even though the distance of 5 is well below
// 11.
TEST(PhysicsTest, CollideLeavesBodiesAloneWhenNotBelowTheSumOfRadiiOrNotGround) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        proto::Physic body;
        proto::TypeEnum ground_type;
        proto::StatusEnum status;
    };
    const Case cases[] = {
        {"apart", Body(1, 1, MakeVector3(0, 0, 12), MakeVector3(0, 0, -1)), proto::TYPE_GROUND,
         proto::STATUS_JUMPING},
        // Exactly touching (distance = sum of radii) is not contact.
        {"touching", Body(1, 1, MakeVector3(0, 0, 11), MakeVector3(0, 0, -1)), proto::TYPE_GROUND,
         proto::STATUS_JUMPING},
        // A broken body is in the air: no contact, so no steering, and no NaN
        // written into its velocity.
        {"NaN position", Body(1, 1, MakeVector3(nan, 0, 5), MakeVector3(0, 0, -1)),
         proto::TYPE_GROUND, proto::STATUS_JUMPING},
        {"NaN radius", Body(1, nan, MakeVector3(0, 0, 5), MakeVector3(0, 0, -1)),
         proto::TYPE_GROUND, proto::STATUS_JUMPING},
        {"inside water", Body(1, 1, MakeVector3(0, 0, 5), MakeVector3(0, 0, -1)), proto::TYPE_WATER,
         proto::STATUS_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Collide changes its argument, so it works on a copy and the table entry remains as the
        // reference.
        auto body = c.body;
        EXPECT_EQ(Collide(body, Ground(10, MakeVector3(0, 0, 0), c.ground_type)), c.status);
        // Comparing the printed text also works for the NaN cases, where comparing the numbers
        // would fail because NaN is not equal to itself.
        EXPECT_EQ(body.ShortDebugString(), c.body.ShortDebugString());
    }
}

TEST(PhysicsTest, IntersectsOnlyWhenCloserThanTheSumOfRadii) {
    const auto a = Body(1, 1, MakeVector3(0, 0, 0));
    // The radii add up to 3, and a distance of exactly 3 does not count, the same strict limit as
    // in Collide.
    EXPECT_FALSE(Intersects(a, Body(1, 2, MakeVector3(0, 3, 0))));
    EXPECT_TRUE(Intersects(a, Body(1, 2, MakeVector3(0, 2.9, 0))));
    // Swapping the arguments must not change the answer.
    EXPECT_TRUE(Intersects(Body(1, 2, MakeVector3(0, 2.9, 0)), a));
}

TEST(PhysicsTest, RandomVectorStaysInTheHalfOpenCubeAndVaries) {
    std::set<double> seen;
    for (int i = 0; i < 500; ++i) {
        const auto v = RandomVector();
        for (const double c : {v.x(), v.y(), v.z()}) {
            // A NaN component would fail both bounds.
            EXPECT_GE(c, -1.0);
            EXPECT_LT(c, 1.0);
            seen.insert(c);
        }
    }
    // 500 vectors give 1500 components, and the set drops duplicates. Using one draw for all three
    // components would leave at most 500 distinct values and fail.
    EXPECT_GT(seen.size(), 1000u);
}

}  // namespace
}  // namespace velorin
