/*
 * Fills a label from its language table through Refresh, which runs once at Start and again on
 * each profile change, thanks to the subscription Awake takes when a configuration manager is set.
 */
#include "conversation/LocalizedLabel.h"

#include "config/ConfigurationManager.h"
#include "platform/engine/Bind.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion {

void LocalizedLabel::Awake() {
    if (ConfigurationManager == nullptr) return;
    profileChanged_ =
        ConfigurationManager->OnBotConfigurationChangedEvent.Subscribe(Bind(this, &LocalizedLabel::Refresh));
}

void LocalizedLabel::Refresh() {
    if (Label == nullptr) return;
    const auto profile = ConfigurationManager != nullptr ? ConfigurationManager->PlayerBotConfiguration() : nullptr;
    Label->text = ScreenTexts::For(Texts, profile.get());
}

}  // namespace companion
