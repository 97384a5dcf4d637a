/*
 * Picks an accelerator letter for each caption and doubles literal ampersands; used_ carries the
 * taken letters from one Take to the next, so captions taken earlier have first choice.
 */
#include "app/Mnemonics.h"

#include <vector>

namespace rs {

QString Mnemonics::Take(const QString& caption) {
    std::vector<qsizetype> starts, others;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (!caption[i].isLetterOrNumber()) continue;
        (i == 0 || !caption[i - 1].isLetterOrNumber() ? starts : others).push_back(i);
    }
    // With "s" taken, "Save as" tries its S, then the a at index 5, and becomes "Save &as".
    starts.insert(starts.end(), others.begin(), others.end());
    qsizetype chosen = -1;
    for (const qsizetype i : starts)
        if (!used_.contains(caption[i].toLower())) {
            chosen = i;
            used_ += caption[i].toLower();
            break;
        }
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (i == chosen) text += QLatin1Char('&');
        text += caption[i] == QLatin1Char('&') ? QStringLiteral("&&") : QString(caption[i]);
    }
    return text;
}

QString WithoutMnemonic(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps what follows it; a lone "&" at the end stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

}  // namespace rs
