import type { ComponentType } from "react";
import {
  BookOpen,
  Calendar,
  Cloud,
  FileText,
  Heart,
  Lock,
  type LucideProps,
  Pencil,
  Search,
  Sparkles,
  Target,
  Trophy,
} from "lucide-react";
import { joinClassNames } from "@/lib/utils";

// Line icons that stand in for the journal's emoji when monochrome icons are
// on; the screens also use them directly for the entry fields.

interface LineIconProps {
  className?: string;
  /** Width and height in pixels. */
  size?: number;
}

type LineIcon = (props: LineIconProps) => React.JSX.Element;

function lineIcon(
  Glyph: ComponentType<LucideProps>,
  extra: LucideProps = {},
): LineIcon {
  return function Icon({ className, size = 16 }: LineIconProps) {
    return (
      <Glyph
        size={size}
        aria-hidden="true"
        className={joinClassNames("transition-all", className)}
        {...extra}
      />
    );
  };
}

const HeartIcon = lineIcon(Heart);
const SparklesIcon = lineIcon(Sparkles);
const TrophyIcon = lineIcon(Trophy);
const BookIcon = lineIcon(BookOpen);
export const CalendarIcon = lineIcon(Calendar);
export const SearchIcon = lineIcon(Search);
const TargetIcon = lineIcon(Target, { fill: "currentColor" });
const PencilIcon = lineIcon(Pencil);
const CloudIcon = lineIcon(Cloud);
const LockIcon = lineIcon(Lock);
export const DocumentIcon = lineIcon(FileText);

const ICON_FOR_EMOJI: Record<string, LineIcon> = {
  "🙏": HeartIcon,
  "💫": SparklesIcon,
  "✨": SparklesIcon,
  "🏆": TrophyIcon,
  "📔": BookIcon,
  "📝": BookIcon,
  "📅": CalendarIcon,
  "🔍": SearchIcon,
  "🎯": TargetIcon,
  "✏️": PencilIcon,
  "✍️": PencilIcon,
  "☁️": CloudIcon,
  "🔒": LockIcon,
};

export interface EmojiIconProps {
  useMonochromeIcons: boolean;
  emoji: string;
  className?: string;
  /** Pixels: the emoji's font size, or the line icon's width and height. */
  size?: number;
}

/** An emoji, or with monochrome icons on, the line icon of its subject. */
export function EmojiIcon({
  useMonochromeIcons,
  emoji,
  className,
  size = 16,
}: EmojiIconProps) {
  if (useMonochromeIcons) {
    const Icon = ICON_FOR_EMOJI[emoji] ?? BookIcon;
    return <Icon className={className} size={size} />;
  }
  return (
    <span
      className={joinClassNames("inline-block leading-none", className)}
      style={{ fontSize: `${size}px` }}
    >
      {emoji}
    </span>
  );
}
