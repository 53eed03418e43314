/*
 * Turns the settled results of a run into the badge and two text lines of the outcome panel. The
 * medal parts need a completed run on a level with medals, while the stunt line depends on the
 * stunts flag alone, so a failed run can still show its points.
 */
#include "results/medal_results.h"

#include "gameplay/medals.h"
#include "platform/core/show.h"
#include "platform/ui/widgets.h"

namespace ht {

namespace {
using objects::show;

std::string medalLineOf(const ResultsShown& r) {
    const Medal won = medalOfNumber(r.medal);
    std::string line = won == Medal::None ? "NO MEDAL" : std::string(medalName(won)) + " MEDAL";
    if (r.medalBonus > 0) line += " +" + std::to_string(r.medalBonus) + " COINS";
    if (r.runSteps && r.nextMedalSteps) {
        // The dereference relies on nextMedalSteps being set only while a medal above the one won
        // exists.
        const Medal next = *nextMedal(won);
        line += "  -  " + std::string(medalName(next)) + " " + formatRaceTime(*r.nextMedalSteps) + ", " +
                timeToFind(*r.runSteps, *r.nextMedalSteps) + " to go";
    } else if (won == Medal::Gold && r.authorSteps && r.runSteps) {
        // Fewer steps is faster, and equalling the author's count already reads as beaten.
        line += *r.runSteps <= *r.authorSteps ? "  -  AUTHOR BEATEN"
                                              : "  -  AUTHOR " + formatRaceTime(*r.authorSteps) + ", " +
                                                    timeToFind(*r.runSteps, *r.authorSteps) + " to go";
    }
    return line;
}

} // namespace

void MedalResults::tell(GameObject* panel, const ResultsShown& r, bool complete) {
    const bool medals = r.hasMedals && complete;
    if (badge) {
        if (panel) badge->setParent(panel);
        show(badge, medals);
    }
    const Medal won = medalOfNumber(r.medal);
    if (badgeDisc) badgeDisc->colour = medalColour(won);
    if (badgeText) badgeText->text = won == Medal::None ? "NONE" : medalName(won);
    if (lines && panel) lines->setParent(panel);
    // One parent holds both lines, so it shows when either applies; the line that doesn't apply is
    // blanked below.
    show(lines, medals || r.stunts);
    if (medalLine) medalLine->text = medals ? medalLineOf(r) : "";
    if (stuntLine) {
        std::string line;
        if (r.stunts) {
            line = "STUNTS " + std::to_string(r.stuntScore);
            // With score 1200, combo 3 and best 1500 the line reads "STUNTS 1200   COMBO x3   BEST
            // 1500"; a combo of 1 is left out.
            if (r.bestCombo >= 2) line += "   COMBO x" + std::to_string(r.bestCombo);
            line += "   BEST " + std::to_string(r.stuntBest);
            if (r.newStuntBest) line += "   NEW BEST";
        }
        stuntLine->text = line;
    }
}

} // namespace ht
