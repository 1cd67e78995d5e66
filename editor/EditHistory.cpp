#include "EditHistory.h"

#include "PresetManager.h"

namespace
{
// A step's memory is its changed values; this many of them, and at least this many steps, are
// kept (a whole sound is a dozen values, so a few hundred steps back).
constexpr int maximumUnitsKept = 4000;
constexpr int minimumStepsKept = 30;
// Gestures shorter than this are a wheel notch, a click or a typed value, not a drag; a run of
// them on the same knob with pauses under the gap is one step (a wheel turn). The framework's
// double-click time is 400 ms, the same order.
constexpr juce::uint32 instantGestureMs = 150;
constexpr juce::uint32 runGapMs = 500;
// Values closer than this are the same: a millionth of a control's travel, as the preset mark
// compares them.
constexpr float sameValue = 1.0e-6f;

juce::String paramID(juce::AudioProcessorParameter& parameter)
{
    if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*>(&parameter))
        return withID->paramID;
    return {};
}
} // namespace

class EditHistory::Step : public juce::UndoableAction
{
  public:
    Step(EditHistory& ownerToUse, std::vector<Change> changesToUse, juce::String before, juce::String after)
        : owner(ownerToUse), changes(std::move(changesToUse)), nameBefore(std::move(before)),
          nameAfter(std::move(after))
    {
    }

    // The change has already happened when it is recorded; applying it again changes nothing.
    bool perform() override
    {
        owner.apply(changes, true, nameAfter);
        return true;
    }

    bool undo() override
    {
        owner.apply(changes, false, nameBefore);
        return true;
    }

    int getSizeInUnits() override { return (int)changes.size() + 1; }

  private:
    EditHistory& owner;
    std::vector<Change> changes;
    juce::String nameBefore, nameAfter;
};

EditHistory::EditHistory(juce::AudioProcessor& processorToUse, PresetManager& presetsToUse)
    : processor(processorToUse), presets(presetsToUse), manager(maximumUnitsKept, minimumStepsKept)
{
    const auto& leftAlone = PresetManager::parametersLeftAloneOnLoad();
    for (auto* parameter : processor.getParameters())
        if (!leftAlone.contains(paramID(*parameter)))
        {
            tracked.add(parameter);
            parameter->addListener(this);
        }
}

EditHistory::~EditHistory()
{
    for (auto* parameter : tracked)
        parameter->removeListener(this);
}

EditHistory::Sound EditHistory::currentSound() const
{
    Sound sound;
    sound.values.reserve((size_t)tracked.size());
    for (auto* parameter : tracked)
        sound.values.push_back(parameter->getValue());
    sound.name = presets.getCurrentPreset();
    return sound;
}

void EditHistory::parameterGestureChanged(int, bool gestureIsStarting)
{
    // Only the window's own gestures, on the message thread, are steps; the history's own
    // replays are not.
    if (applying || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    if (gestureIsStarting)
    {
        if (gesturesInProgress++ == 0)
        {
            soundBeforeGesture = currentSound();
            gestureStart = juce::Time::getMillisecondCounter();
        }
        return;
    }
    if (gesturesInProgress == 0 || --gesturesInProgress > 0)
        return;
    record(soundBeforeGesture, currentSound());
}

void EditHistory::beginPresetLoad()
{
    soundBeforeLoad = currentSound();
}

void EditHistory::endPresetLoad()
{
    // A preset load never joins a run of wheel notches.
    lastInstantStepIndices.clear();
    gestureStart = 0;
    record(soundBeforeLoad, currentSound());
}

void EditHistory::record(const Sound& before, const Sound& after)
{
    std::vector<Change> changes;
    std::vector<int> indices;
    for (size_t i = 0; i < before.values.size() && i < after.values.size(); ++i)
        if (std::abs(before.values[i] - after.values[i]) > sameValue)
        {
            changes.push_back({(int)i, before.values[i], after.values[i]});
            indices.push_back((int)i);
        }
    if (changes.empty() && before.name == after.name)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    const bool instant = gestureStart != 0 && now - gestureStart < instantGestureMs;
    const bool continuesRun =
        instant && indices == lastInstantStepIndices && now - lastInstantStepEnd < runGapMs;
    if (!continuesRun)
        manager.beginNewTransaction();
    lastInstantStepIndices = instant ? indices : std::vector<int>{};
    lastInstantStepEnd = now;
    manager.perform(new Step(*this, std::move(changes), before.name, after.name));
}

void EditHistory::apply(const std::vector<Change>& changes, bool forwards, const juce::String& name)
{
    const juce::ScopedValueSetter<bool> replaying(applying, true);
    for (const auto& change : changes)
    {
        auto* parameter = tracked[change.index];
        const float target = forwards ? change.after : change.before;
        if (parameter == nullptr || std::abs(parameter->getValue() - target) <= sameValue)
            continue;
        // A gesture per value, so the host records the change as it records a drag.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(target);
        parameter->endChangeGesture();
    }
    // After the values, so the bar compares the restored sound with the restored name's preset.
    if (presets.getCurrentPreset() != name)
        presets.setCurrentPreset(name);
}

bool EditHistory::undo()
{
    lastInstantStepIndices.clear();
    return manager.undo();
}

bool EditHistory::redo()
{
    lastInstantStepIndices.clear();
    return manager.redo();
}

bool EditHistory::handleKey(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (!mods.isCommandDown() || mods.isAltDown())
        return false;
    const auto code = key.getKeyCode();
    const bool z = code == 'z' || code == 'Z';
    const bool y = code == 'y' || code == 'Y';
    if (z && !mods.isShiftDown())
        undo();
    else if ((z && mods.isShiftDown()) || (y && !mods.isShiftDown()))
        redo();
    else
        return false;
    return true;
}
