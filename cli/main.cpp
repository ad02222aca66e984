#include "AudioWriter.h"
#include "Cabinet.h"
#include "Commands.h"
#include "Error.h"
#include "Interrupt.h"
#include "Options.h"
#include "Render.h"
#include "Report.h"

#include <iostream>
#include <memory>

using namespace quarbell::cli;

namespace
{
// The folders a run made for its output, removed again when it ends without
// writing a file into them.
class MadeFolders
{
public:
    // Makes the folder with any missing parents. Throws CliError.
    void make (const juce::File& folder, const juce::File& output)
    {
        if (folder.exists ())
            return;

        auto top = folder;

        while (!top.getParentDirectory ().exists () && top.getParentDirectory () != top)
            top = top.getParentDirectory ();

        if (!folder.createDirectory ())
            throw CliError (
                ("cannot write " + output.getFullPathName () + ": cannot create its folder").toStdString ());

        made.add (top);
    }

    ~MadeFolders ()
    {
        for (const auto& top : made)
            if (top.findChildFiles (juce::File::findFiles, true).isEmpty ())
                top.deleteRecursively ();
    }

private:
    juce::Array<juce::File> made;
};

int render (const Options& options)
{
    const auto& settings = options.render;

    // Everything that can be checked is checked before the first file is
    // written: all inputs, and the settings on a scratch organ.
    std::vector<MidiSong> songs;

    for (const auto& job : options.jobs)
        songs.push_back (loadMidiFile (job.input));

    quarbell::ParameterValues scratch;
    configureOrgan (scratch, settings.setup);

    const bool showProgress = !options.quiet && ProgressBar::stderrIsTerminal ();
    MadeFolders folders;

    for (size_t i = 0; i < options.jobs.size (); ++i)
    {
        const auto& job = options.jobs[i];
        const auto& song = songs[i];

        if (options.createOutputFolder)
            folders.make (job.output.getParentDirectory (), job.output);

        const auto total = renderLength (song, settings);
        const double startMs = juce::Time::getMillisecondCounterHiRes ();

        // Opened before rendering so an unwritable target fails at once.
        AudioFileWriter writer (job.output, options.format, settings.sampleRate, 2);
        ProgressBar progress (showProgress ? stderr : nullptr, job.input.getFileName (), total, settings.sampleRate);
        juce::int64 done = 0;

        renderSong (song, settings,
            [&] (const juce::AudioBuffer<float>& block)
            {
                writer.write (block);
                done += block.getNumSamples ();
                progress.update (done);
                stopIfInterrupted ();
            });

        stopIfInterrupted ();
        writer.commit ();
        progress.clear ();

        if (!options.quiet)
        {
            RenderSummary summary;
            summary.output = job.output;
            summary.format = options.format;
            summary.sampleRate = settings.sampleRate;
            summary.audioSeconds = (double) total / settings.sampleRate;
            summary.peak = writer.peak ();
            summary.samplesOverFullScale = writer.samplesOverFullScale ();
            summary.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes () - startMs) / 1000.0;
            std::cout << summaryLine (summary) << std::endl;
        }
    }

    return 0;
}

int cabinet (const Options& options)
{
    const auto& job = options.jobs.at (0);
    const double startMs = juce::Time::getMillisecondCounterHiRes ();
    const auto input = loadAudioFile (job.input);
    const auto settings = configureCabinet (options.cabinet);

    // Opened before processing so an unwritable target fails at once.
    AudioFileWriter writer (job.output, options.format, input.sampleRate, 2);
    const auto out = processCabinet (input, settings);
    writer.write (out);
    stopIfInterrupted ();
    writer.commit ();

    if (!options.quiet)
    {
        RenderSummary summary;
        summary.output = job.output;
        summary.format = options.format;
        summary.sampleRate = input.sampleRate;
        summary.audioSeconds = (double) out.getNumSamples () / input.sampleRate;
        summary.peak = writer.peak ();
        summary.samplesOverFullScale = writer.samplesOverFullScale ();
        summary.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes () - startMs) / 1000.0;
        std::cout << summaryLine (summary) << std::endl;
    }

    return 0;
}

int writeState (const Options& options)
{
    const auto blob = settingsBlobFor (options.render.setup);
    writeFileAtomically (options.stateOutput, blob);
    std::cout << settingsBlobText (blob) << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseArguments (args);

        if (!options.quiet)
            for (const auto& note : options.notes)
                std::cerr << "quarbell: note: " << note << std::endl;

        if (options.command == Command::render || options.command == Command::cabinet)
            catchInterrupts ();

        switch (options.command)
        {
            case Command::help:
                std::cout << usageText (options.helpTopic);
                return 0;
            case Command::version:
                std::cout << QUARBELL_VERSION_STRING << std::endl;
                return 0;
            case Command::presets:
                std::cout << presetListText ();
                return 0;
            case Command::params:
                std::cout << parameterTableText ();
                return 0;
            case Command::maps:
                std::cout << profileListText ();
                return 0;
            case Command::filters:
                std::cout << filterSetsText (options.filterRate);
                return 0;
            case Command::state:
                return writeState (options);
            case Command::cabinet:
                return cabinet (options);
            case Command::render:
            default:
                return render (options);
        }
    }
    catch (const Interrupted& e)
    {
        // The unfinished file is gone with its writer; files finished before stay.
        std::cerr << "quarbell: interrupted" << std::endl;
        return 128 + e.signal;
    }
    catch (const std::exception& e) // CliError, or running out of memory
    {
        std::cerr << "quarbell: error: " << e.what () << std::endl;
        return 2;
    }
}
