import { SHORT_FIELDS, type ShortFields } from "@/shared/ai/actions";
import { type FieldSetters, useZenSession } from "@/shared/zen/ZenSession";
import { ZenWriter } from "./ZenWriter";

/** Sets each field that `fields` names, an empty text included. */
function fillFields(setters: FieldSetters, fields: Partial<ShortFields>) {
  for (const field of SHORT_FIELDS) {
    const value = fields[field];
    if (value !== undefined) setters[field](value);
  }
}

export interface ZenSessionWriterProps {
  onShowTodoModal: () => void;
  todoRefreshTrigger: number;
}

/** The zen writer on the open zen session; nothing while none is open. */
export function ZenSessionWriter(props: ZenSessionWriterProps) {
  const zen = useZenSession();
  const { source } = zen;
  if (!source) return null;
  const setters = source.fieldSetters;
  return (
    <ZenWriter
      {...props}
      value={zen.text}
      onChange={zen.setText}
      onExit={zen.close}
      fontSize={zen.fontSize}
      setFontSize={zen.setFontSize}
      onSave={source.save}
      onExternalChange={source.setText}
      onAutofillFields={
        setters ? (fields) => fillFields(setters, fields) : undefined
      }
      getFieldValues={source.fieldGetters}
      day={source.day}
      textAreaRef={zen.textArea}
    />
  );
}
