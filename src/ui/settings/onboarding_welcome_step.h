#pragma once

#include <QWidget>

namespace qs {

class ReelCard;
class Scheduler;

// The first step: wordmark, tagline, what the product does, and a sample reel
// whose caption walks one word every 0.45 s, from "recursion".
class WelcomeStep : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstWord = 4;
    static constexpr int kTickMs = 450;

    explicit WelcomeStep(Scheduler &scheduler, QWidget *parent = nullptr);

    int word() const { return word_; }
    ReelCard *reel() const { return reel_; }

private:
    void tick();

    ReelCard *reel_;
    int word_ = kFirstWord;
};

} // namespace qs
