#!/usr/bin/env bash
# Screenshots of each avatar showing each of the thirteen feelings, taken by the headless app
# (`screenshot` ui-script lines, clicking FeelingPreview/<feeling>), and a contact sheet of their
# faces: `scripts/feeling-sheet.sh [build folder, default build/default] [output, default
# docs/feelings.png]`. The full screenshots stay in build/feelings/. Needs ImageMagick (montage).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
sheet=${2:-docs/feelings.png}
app="$build/bin/companion"
out="$build/feelings"
feelings=(Happy Upset Greetings Excited Surprised Bored LOL Shy Flirty Confident Explaining Neutral Dance)
avatars=(Ava Emma Andrew Brian)
command -v montage >/dev/null || { echo "feeling-sheet: needs ImageMagick (apt-get install imagemagick)" >&2; exit 1; }
[ -x "$app" ] || { echo "feeling-sheet: build the app first ($app)" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
for avatar in "${avatars[@]}"; do
  sed "s/\"UsedAvatartName\":\"[A-Za-z]*\"/\"UsedAvatartName\":\"$avatar\"/" app/data/profile.json >"$out/profile-$avatar.json"
  {
    echo "expect active BotConfigurationMenu false within 30"
    # The welcome card closed (it covers the legs) and the greeting spoken, the feelings come.
    echo "wait 1"
    echo "click Canvas/InitialTutorial/Panel/CloseInitialTutorialButton"
    echo "wait 12"
    for feeling in "${feelings[@]}"; do
      echo "click FeelingPreview/$feeling"
      echo "wait 0.8"
      echo "screenshot \"$out/$avatar-$feeling.png\""
    done
  } >"$out/$avatar.ui"
  "$app" --headless --data-dir "$out/data-$avatar" --profile "$out/profile-$avatar.json" --ui-script "$out/$avatar.ui" >/dev/null
done
tiles=()
for avatar in "${avatars[@]}"; do
  for feeling in "${feelings[@]}"; do
    # Head to knees, from the 1080 x 1920 shot.
    convert "$out/$avatar-$feeling.png" -crop 440x600+320+330 +repage -resize 176x240 \
      -gravity south -background white -splice 0x22 -font DejaVu-Sans -pointsize 15 \
      -annotate +0+2 "$avatar $feeling" "$out/tile-$avatar-$feeling.png"
    tiles+=("$out/tile-$avatar-$feeling.png")
  done
done
montage "${tiles[@]}" -tile 13x4 -geometry +3+3 -background white "$out/sheet.png"
# A palette keeps the sheet small enough for the repository.
convert "$out/sheet.png" -colors 255 "PNG8:$sheet"
echo "feeling-sheet: $sheet (${#tiles[@]} faces); screenshots in $out"
