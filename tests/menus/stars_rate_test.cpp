/*
 * Checks the rating popup: a tap lights the row of stars and picks one of two buttons, which lead
 * to closing the popup or to the store page. The script sits on an object of its own, so hiding
 * Ratepop doesn't switch it off, and the stars keep their state between openings.
 */
#include "menus/stars_rate.h"

#include <gtest/gtest.h>

#include "menus/menu_fixture.h"

namespace ht {
namespace {

using test::shown;

struct Popup : test::MenuWorld {
    Stars_rate* r = nullptr;
    Popup() {
        r = &object("Rate").add<Stars_rate>();
        r->allstars = objects("Star", 5);
        r->okthanks = &object("OkThanks", false);
        r->_continue = &object("Continue", false);
        r->Ratepop = &object("Popup", false);
        frames(1);
    }
    std::string lit() const {
        std::string s;
        for (auto* star : r->allstars)
            s += star->get<Image>()->enabled() ? '*' : '.';
        return s;
    }
};

TEST(RatingPopup, StarsLightUpToTheTappedOneAndOfferTheMatchingButton) {
    struct Case {
        int rateno;
        const char* lit;
        bool offersStore;
    };
    // One popup serves all cases in turn, so going from 4 to 0 also checks that stars go out.
    // rateno is an index: 3 lights four stars, the fewest that offer the store. Values outside the
    // row light none or all.
    Popup p;
    for (Case c : {Case{2, "***..", false}, Case{3, "****.", true}, Case{4, "*****", true},
                   Case{0, "*....", false}, Case{-1, ".....", false}, Case{9, "*****", true}}) {
        p.r->stars_fill(c.rateno);
        EXPECT_EQ(p.lit(), c.lit) << c.rateno;
        EXPECT_EQ(shown(p.r->_continue), c.offersStore) << c.rateno;
        EXPECT_EQ(shown(p.r->okthanks), !c.offersStore) << c.rateno;
    }
}

TEST(RatingPopup, ClosingAndReopeningKeepsTheStars) {
    Popup p;
    p.r->ratepopenable();
    EXPECT_TRUE(shown(p.r->Ratepop));
    p.r->stars_fill(3);
    p.r->Okthanks_();
    EXPECT_FALSE(shown(p.r->Ratepop));
    p.r->ratepopenable();
    EXPECT_EQ(p.lit(), "****.");
    EXPECT_TRUE(shown(p.r->_continue));
}

TEST(RatingPopup, ContinueOpensTheStorePageOnce) {
    Popup p;
    p.r->ratepopenable();
    p.r->Continue();
    EXPECT_FALSE(shown(p.r->Ratepop));
    ASSERT_EQ(p.device.openedAddresses().size(), 1u);
    EXPECT_EQ(p.device.openedAddresses()[0], Stars_rate::kStorePage);
}

TEST(RatingPopup, AnEmptyRowOfStarsIsNotIndexed) {
    Popup p;
    p.r->allstars.clear();
    p.r->stars_fill(4);
    // The button depends on rateno, not on how many stars exist.
    EXPECT_TRUE(shown(p.r->_continue));
}

} // namespace
} // namespace ht
