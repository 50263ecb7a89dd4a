// The Internet source: a batch of numbers from the random-number service
// whenever the buffer is used up.

#include "app/main.h"
#include "platform/application.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "platform/http.h"
#include "random/http_reply.h"
#include "random/input.h"
#include "random/random_service.h"

#include <iterator>

namespace {
// The status and the start of a refusal's first line, as much as a box
// shows readably.
constexpr std::size_t kShownErrorBytes = 250;
}  // namespace

const char* const TFormMain::DefaultRandomSourceHttp =
    "https://www.random.org/integers/?num=%num%&min=%min%&max=%max%&col=1&base=10&format=plain&rnd=new";

bool TFormMain::RefillRandomHttp(const QString& caption) {
    // One wide range for every batch: a batch drawn for a small bound then
    // serves every later bound too, each value reduced to it.
    const std::string address =
        ExpandServiceTemplate(RandomSourceHttp.toStdString(), kServiceBatch, kServiceMin, kServiceMax);
    const auto restoreCaption = [&] {
        setWindowTitle(caption);
        platform::SetApplicationTitle(caption);
    };
    setWindowTitle("Retrieving Random Numbers via HTTP ...");
    platform::SetApplicationTitle(windowTitle());

    const platform::HttpReply reply = platform::HttpGet(address);
    if (reply.stopped) {
        // The user stopped the run or closed the window while it waited:
        // the run ends as on a failed request, without its box.
        AbortEvp = true;
        restoreCaption();
        return false;
    }
    if (!reply.ok) {
        AbortEvp = true;
        // A user name and password in the address are never shown: the
        // message is masked whole, and only then cut to what a box shows.
        const std::string masked = WithoutUserInfo(reply.error, address);
        const std::string shown(platform::CutAtCharacter(masked, kShownErrorBytes));
        platform::ErrorBox(this, "Failed to retrieve random numbers from the Internet: " + QString::fromStdString(shown));
        restoreCaption();
        return false;
    }
    restoreCaption();
    RandomCount = ParseRandomNumbers(reply.body, RandomIntegers, kServiceBatch, kServiceMin, kServiceMax);
    RandomIndex = 0;
    if (RandomCount == 0) {
        AbortEvp = true;
        platform::ErrorBox(this, "Couldn't retrieve any random numbers from the Internet.");
        return false;
    }
    return true;
}

bool TFormMain::SetUpHttpSource(const QString& url) {
    if (url.isEmpty() && FormInputString) {
        FormInputString->ComboBoxUrl->setEditText(RandomSourceHttp);
        if (platform::ShowModal(*FormInputString) != platform::mrOk) return false;
        RandomSourceHttp = FormInputString->ComboBoxUrl->currentText();
        if (RandomSourceHttp.isEmpty()) {
            SelectRandomSource(RndSrcProgram, QString(), QString(), false);
            return false;
        }
    }
    RandomIndex = 0;
    RandomCount = 0;
    return true;
}

bool TFormMain::DrawHttpNumber(std::int32_t n, RandomDraw& draw) {
    // The refill shows its own caption while it waits and restores this one.
    if (RandomIndex >= RandomCount && !RefillRandomHttp(windowTitle())) return false;
    if (RandomIndex < 0 || RandomIndex >= RandomCount || RandomCount > std::int32_t(std::size(RandomIntegers)))
        return false;
    const std::int32_t v = RandomIntegers[RandomIndex++];
    draw = RandomDraw{RemainderOf(v, n), std::to_string(v)};
    return true;
}
