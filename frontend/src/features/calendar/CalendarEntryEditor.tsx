import { type Ref, useEffect, useRef, useState } from "react";
import { Card } from "@/components/ui/card";
import { formatLongDay, toDateKey } from "@/lib/dates";
import { useSettings } from "@/shared/settings/SettingsProvider";
import type { FieldVisibility } from "@/shared/settings/settings";
import { EmojiIcon } from "@/components/icons";
import { LoadFailedNotice } from "@/shared/journal/LoadFailedNotice";
import { JournalCard } from "@/shared/journal/JournalCard";
import { type ShortFields, aiReady, runAutofill } from "@/shared/ai/actions";
import { type FieldSetters, useZenSession } from "@/shared/zen/ZenSession";
import { ExpandableFieldCard } from "./ExpandableFieldCard";

type TextSetter = (text: string) => void;

export interface CalendarEntryEditorProps {
  editingDate: string;
  editGratitude: string;
  editMemory: string;
  editAccomplishments: string;
  editJournal: string;
  useMonochromeIcons: boolean;
  fieldVisibility: FieldVisibility;
  onGratitudeChange: TextSetter;
  onMemoryChange: TextSetter;
  onAccomplishmentsChange: TextSetter;
  onJournalChange: TextSetter;
  onGratitudeBlur: () => void;
  onMemoryBlur: () => void;
  onAccomplishmentsBlur: () => void;
  handleAutosave: () => Promise<void>;
  /** The day could not be read: it is shown read-only until a load succeeds. */
  loadFailed?: boolean;
  onRetryLoad?: () => void;
  ref?: Ref<HTMLDivElement>;
}

/** The editor of the day selected in the calendar. */
export function CalendarEntryEditor({
  ref,
  ...props
}: CalendarEntryEditorProps) {
  const {
    editingDate,
    editGratitude,
    editMemory,
    editAccomplishments,
    editJournal,
    useMonochromeIcons: mono,
    fieldVisibility,
    loadFailed = false,
  } = props;
  const { settings } = useSettings();
  const zen = useZenSession();
  const [autofilling, setAutofilling] = useState(false);
  const fields: ShortFields = {
    gratitude: editGratitude,
    memory: editMemory,
    accomplishments: editAccomplishments,
  };
  // The shown day and its fields, for an autofill answer that arrives later.
  const shown = useRef({ date: editingDate, fields });
  useEffect(() => {
    shown.current = { date: editingDate, fields };
  });
  // Once the editor is gone an answer still on its way is dropped: the
  // calendar's saver would write the day as the editor last knew it, over
  // edits made to that day elsewhere since.
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const setters: FieldSetters = {
    gratitude: props.onGratitudeChange,
    memory: props.onMemoryChange,
    accomplishments: props.onAccomplishmentsChange,
  };

  // Once another day is shown, this day's fields are as they were last shown.
  const fieldsOfThisDay = () =>
    shown.current.date === editingDate ? shown.current.fields : fields;

  const autofill = () => {
    return runAutofill({
      ai: settings.ai,
      journal: editJournal,
      getFields: fieldsOfThisDay,
      setField: (field, value) => setters[field](value),
      setBusy: setAutofilling,
      wanted: () => open.current,
    });
  };

  const openZen = () => {
    if (loadFailed) return;
    zen.open({
      text: editJournal,
      day: editingDate,
      setText: props.onJournalChange,
      save: () => props.handleAutosave(),
      fieldSetters: setters,
      // The writer's autofill fills only blank fields, so it reads them.
      fieldGetters: fieldsOfThisDay,
    });
  };

  const showFields = editingDate <= toDateKey(new Date());
  const fieldCards = [
    {
      field: "gratitude" as const,
      emoji: "🙏",
      visible: fieldVisibility.gratitude,
      label: "Gratitude",
      placeholder: "I'm grateful for...",
      value: editGratitude,
      onBlur: props.onGratitudeBlur,
      iconClass: "text-gratitude-color",
    },
    {
      field: "memory" as const,
      emoji: "💫",
      visible: fieldVisibility.memory,
      label: "Memory",
      placeholder: "A moment worth remembering...",
      value: editMemory,
      onBlur: props.onMemoryBlur,
      iconClass: "text-memory-color",
    },
    {
      field: "accomplishments" as const,
      emoji: "🏆",
      visible: fieldVisibility.accomplishments,
      label: "Accomplishments",
      placeholder: "What did you achieve? (one per line)",
      value: editAccomplishments,
      onBlur: props.onAccomplishmentsBlur,
      iconClass: "text-accomplishment-color",
    },
  ];

  return (
    <div ref={ref} className="flex h-full scroll-mt-4 flex-col gap-3">
      <Card className="p-4">
        <h2 className="text-xl">{formatLongDay(editingDate)}</h2>
      </Card>
      {loadFailed && (
        <LoadFailedNotice what="This day" onRetry={props.onRetryLoad} />
      )}
      <JournalCard
        size="small"
        useMonochromeIcons={mono}
        editorId="edit-journal"
        rows={15}
        placeholder="Thoughts, reflections, or feelings..."
        value={editJournal}
        onChange={props.onJournalChange}
        onFocus={openZen}
        readOnly={loadFailed}
        autofill={
          aiReady(settings.ai, editJournal) && !loadFailed
            ? {
                label: "Autofill",
                running: autofilling,
                onClick: () => void autofill(),
              }
            : undefined
        }
      />
      {showFields &&
        fieldCards
          .filter((card) => card.visible)
          .map((card) => (
            <ExpandableFieldCard
              key={card.field}
              icon={
                <EmojiIcon
                  emoji={card.emoji}
                  useMonochromeIcons={mono}
                  size={14}
                  className={mono ? card.iconClass : undefined}
                />
              }
              label={card.label}
              placeholder={card.placeholder}
              value={card.value}
              onChange={setters[card.field]}
              onBlur={card.onBlur}
              readOnly={loadFailed}
            />
          ))}
    </div>
  );
}
